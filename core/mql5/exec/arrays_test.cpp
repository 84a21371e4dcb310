/*
 * Checks how elements and extremes of copied arrays are read, by building ArrayCopy values
 * directly rather than running a program. The first test varies the index over a few fixed arrays
 * and then the kind of source. The second keeps to the lowest element and varies the source, the
 * count and the start. Expected values are compared with same_value, so the wording of an
 * unknown's reason is part of what is checked.
 */
#include "mql5/exec/arrays.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "mql5/value/testing/value_fixture.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

const ArrayCopy::Prices closes{TimeframeArg::chart(), SymbolArg::chart(), PriceField::close};

// Wraps a source in a shared copy, as index_array takes the shared form and keeps it inside a
// window candle.
Shared<ArrayCopy> copy_of(ArrayCopy::Source source, std::optional<std::int64_t> count, std::int64_t start,
                          bool as_series) {
  return Shared(ArrayCopy{count, std::move(source), start, as_series});
}

TEST(IndexArrayTest, ElementsAreCandlesBackFromTheCopysFirst) {
  const Shared<ArrayCopy> series = copy_of(closes, 10, 1, true);
  // The same ten candles, shifts 1 to 10, stored the other way round: element 0 is the one at
  // shift 10.
  const Shared<ArrayCopy> oldest_first = copy_of(closes, 10, 1, false);
  // Without a count the oldest-first order cannot be reversed, so even element 0 has no shift.
  const Shared<ArrayCopy> no_count = copy_of(closes, std::nullopt, 1, false);
  const V unreadable = unknown_value(K::untraced, "an array whose order of candles cannot be read");
  struct Case {
    // A reference is enough here because the arrays are locals that outlive the table.
    const Shared<ArrayCopy>& array;
    V index;
    V expected;
  };
  // Fractions drop towards zero and NaN reads as 0: 2.7 becomes element 2, at shift 3, and -0.5
  // becomes element 0, at shift 1. Oldest first, element 10 reaches shift 9 - 10 + 1 = 0, the last
  // one allowed, and element 11 falls below it. The last two rows show that a position matches an
  // array with equal contents, not just the same object, and that a different count breaks the
  // match.
  const Case cases[] = {
      {series, num(0), close_at(1)},
      {series, num(9), close_at(10)},
      {series, num(10), close_at(11)},  // the count is not a bound
      {series, num(2.7), close_at(3)},
      {series, num(-0.5), close_at(1)},
      {series, num(NAN), close_at(1)},
      {oldest_first, num(0), close_at(10)},
      {oldest_first, num(9), close_at(1)},
      {oldest_first, num(10), close_at(0)},
      {oldest_first, num(11), unreadable},
      {no_count, num(0), unreadable},
      {series, unknown_value(K::account), unknown_value(K::account)},
      {series, V::CopiedArray{copy_of(closes, 1, 0, true)}, unknown_value(K::untraced, "a value that is not a number")},
      {series, V(), unknown_value(K::untraced, "a variable that has no value yet")},
      {series, close_at(1), unknown_value(K::untraced, "an array position chosen at run time")},
      {series, V::ArrayPosition{copy_of(closes, 10, 1, true), true},
       S(S::Extreme{TimeframeArg::chart(), SymbolArg::chart(), 10, 1, true, PriceField::close})},
      {series, V::ArrayPosition{copy_of(closes, 5, 1, true), true},
       unknown_value(K::untraced, "a position in an array")},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same_value(index_array(c.array, c.index), c.expected)) << text_of(c.index);
  }

  // Records start at shift 0, so element 2 is the record at shift 2.
  const Shared<ArrayCopy> records = copy_of(ArrayCopy::CandleRecords{TimeframeArg::of_minutes(60), SymbolArg::chart()},
                                            3, 0, true);
  EXPECT_TRUE(same_value(index_array(records, num(2)), V::CandleRecord{TimeframeArg::of_minutes(60),
                                                                       SymbolArg::chart(), 2}));
  // A window has neither a count nor a series order here, yet it can be indexed, because the
  // position itself is kept; 4.5 becomes 4.
  const Shared<ArrayCopy> window =
      copy_of(ArrayCopy::WindowOfTime{TimeframeArg::chart(), SymbolArg::chart(), 0, 3600, false, PriceField::high},
              std::nullopt, 0, false);
  EXPECT_TRUE(same_value(index_array(window, num(4.5)), V::WindowCandle{window, 4}));
  // A usable index into an unknown array hands on the array's reason.
  const Shared<ArrayCopy> lost = copy_of(ArrayCopy::Unknown{UnknownReasons(K::spread, "")}, 3, 0, true);
  EXPECT_TRUE(same_value(index_array(lost, num(1)), unknown_value(K::spread)));
}

TEST(ArrayExtremeTest, OverTheCandlesCopied) {
  // Highest is fixed to false, so the expected extremes are lows; series order is fixed as well,
  // since it does not affect the result.
  const auto extreme = [](ArrayCopy::Source source, std::optional<std::int64_t> count, std::int64_t start) {
    return array_extreme(ArrayCopy{count, std::move(source), start, true}, false);
  };
  const V run_time_length = unknown_value(K::untraced, "the extreme of an array whose length is chosen at run time");
  const V over_indicator = unknown_value(K::untraced, "the extreme of an indicator over several candles");
  EXPECT_TRUE(same_value(extreme(closes, 5, 2),
                         S(S::Extreme{TimeframeArg::chart(), SymbolArg::chart(), 5, 2, false, PriceField::close})));
  // A count of 0, no count and a start of -1 share one reason.
  EXPECT_TRUE(same_value(extreme(closes, 0, 2), run_time_length));
  EXPECT_TRUE(same_value(extreme(closes, std::nullopt, 2), run_time_length));
  EXPECT_TRUE(same_value(extreme(closes, 5, -1), run_time_length));
  // The window succeeds without a count, because its start and end bound it instead.
  EXPECT_TRUE(same_value(extreme(ArrayCopy::WindowOfTime{TimeframeArg::chart(), SymbolArg::chart(), 60, 120, true,
                                                         PriceField::low},
                                 std::nullopt, 0),
                         S(S::SessionExtreme{TimeframeArg::chart(), SymbolArg::chart(), 60, 120, 1, false, true,
                                             PriceField::low})));
  // Candle records share the indicator's reason, as both end in the generic branch.
  EXPECT_TRUE(same_value(extreme(ArrayCopy::CandleRecords{TimeframeArg::chart(), SymbolArg::chart()}, 5, 0),
                         over_indicator));
  IndicatorCall rsi;
  rsi.name = "iRSI";
  EXPECT_TRUE(same_value(extreme(ArrayCopy::IndicatorBuffer{Shared(rsi), 0}, 5, 0), over_indicator));
  EXPECT_TRUE(same_value(extreme(ArrayCopy::Unknown{UnknownReasons(K::spread, "")}, 5, 0), unknown_value(K::spread)));
}

}  // namespace
}  // namespace velmar::mql5
