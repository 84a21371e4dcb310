/*
 * Checks which comparisons are read as a daily entry limit and what is left of the condition
 * afterwards. Conditions are built directly from fixture helpers, without running any MQL5 code.
 * The tests go from single comparisons to And and Or lists, and then to whole trade calls.
 */
#include "mql5/exec/entries_per_day.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/testing/value_fixture.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using enum ComparisonOp;

// Flag 1 is the count whose limit comes back with utc set; the default 0 gives utc false.
V count(std::uint8_t flag = 0) { return S(S::EntriesToday{flag}); }

TEST(ExtractEntriesPerDay, TurnsACapOnTheDaysEntriesIntoALimit) {
  struct Case {
    C cond;
    std::optional<std::uint32_t> limit;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Strict and inclusive caps can meet: count < 3 and count <= 2 both allow three entries.
  // Fractions round toward the counts that pass, so count <= 0.5 and count < 0.5 both let through
  // only a count of 0, which is one entry.
  const std::vector<Case> cases = {
      {cmp(lt, count(), num(3), 1), 3},
      {cmp(gt, num(3), count(), 1), 3},  // the number on the left: mirrored
      {cmp(lt, count(), num(2.5), 1), 3},
      {cmp(le, count(), num(2), 1), 3},
      {cmp(le, count(), num(0.5), 1), 1},
      {cmp(lt, count(), num(0.5), 1), 1},
      {cmp(ge, num(2), count(), 1), 3},
      {cmp(lt, count(), num(1000), 1), 1000},
      // No cap, or one outside 1 to 1000: the comparison stays in the condition.
      {cmp(lt, count(), num(0), 1), std::nullopt},
      {cmp(lt, count(), num(1001), 1), std::nullopt},
      {cmp(gt, count(), num(3), 1), std::nullopt},
      {cmp(lt, num(3), count(), 1), std::nullopt},  // 3 < count: a count that must exceed 3
      {cmp(eq, count(), num(1), 1), std::nullopt},
      {cmp(lt, count(), close_at(1), 1), std::nullopt},  // not a number
      {cmp(lt, close_at(1), num(3), 1), std::nullopt},   // not the count
  };
  for (const Case& c : cases) {
    const EntriesPerDay found = extract_entries_per_day(c.cond);
    EXPECT_EQ(found.limit ? std::optional(found.limit->entries) : std::nullopt, c.limit) << text_of(c.cond);
    // Each case is a lone comparison, so taking it out leaves nothing to test and the remainder is
    // constantly true.
    if (c.limit) EXPECT_TRUE(found.remaining.is_const(true)) << text_of(found.remaining);
    else EXPECT_TRUE(same_cond(found.remaining, c.cond));
  }
  // NaN equals nothing, not even itself: the comparison stays as it was.
  const EntriesPerDay nan_cap = extract_entries_per_day(cmp(lt, count(), num(nan), 1));
  EXPECT_FALSE(nan_cap.limit);
  EXPECT_EQ(text_of(nan_cap.remaining), "(entries0 < nan)@1");
}

TEST(ExtractEntriesPerDay, TakesTheFirstCapOfATopLevelAndOnly) {
  // Two caps with different numbers, flags and positions show which one was taken: 2, position 4
  // and utc all belong to `first`. The cap of 5 has to stay in the remainder next to the price.
  const C price = p(9);
  const C first = cmp(lt, count(1), num(2), 4);
  const C second = cmp(lt, count(), num(5), 6);

  const EntriesPerDay both = extract_entries_per_day(all({price, first, second}));
  ASSERT_TRUE(both.limit);
  EXPECT_EQ(*both.limit, (DayEntryLimit{2, at(4), true}));
  EXPECT_TRUE(same_cond(both.remaining, combine_conditions({price, second}, ListKind::and_)));

  const EntriesPerDay with_price = extract_entries_per_day(all({first, price}));
  ASSERT_TRUE(with_price.limit);
  // With one member left, the result is that member itself and not a list of one.
  EXPECT_TRUE(same_cond(with_price.remaining, price));

  // Inside an Or the count is no cap.
  const C either = any({first, price});
  const EntriesPerDay in_or = extract_entries_per_day(either);
  EXPECT_FALSE(in_or.limit);
  EXPECT_TRUE(same_cond(in_or.remaining, either));
}

TEST(ExtractEntriesPerDay, GivesEveryBuyItsLimitAndItsShortenedCondition) {
  const C price = p(9);
  // The sell carries a valid cap too, but it is skipped and adds no limit. The second buy has
  // none, so its place in the list is an empty optional and its condition is unchanged.
  const std::vector<TradeCall> calls = {
      TradeCall{TradeCallKind::buy, all({price, cmp(lt, count(), num(3), 4)}), ByteSpan{0, 5}, {}, {}, {}},
      TradeCall{TradeCallKind::sell, cmp(lt, count(), num(3), 4), ByteSpan{6, 9}, {}, {}, {}},
      TradeCall{TradeCallKind::buy, price, ByteSpan{10, 15}, {}, {}, {}},
  };
  std::vector<std::optional<DayEntryLimit>> limits;
  const std::vector<TradeCall> buys = day_limits_of_buys(calls, limits);
  ASSERT_EQ(buys.size(), 2u);
  EXPECT_EQ(buys[0].span, (ByteSpan{0, 5}));
  EXPECT_TRUE(same_cond(buys[0].cond, price));
  EXPECT_EQ(buys[1].span, (ByteSpan{10, 15}));
  EXPECT_EQ(limits, (std::vector<std::optional<DayEntryLimit>>{DayEntryLimit{3, at(4), false}, std::nullopt}));
}

}  // namespace
}  // namespace velmar::mql5
