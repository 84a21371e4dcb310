/*
 * Exercises the candle check and the closes series on small hand-written candles. One test pins
 * which failure is reported when several apply, the next pins when a remembered pass may be
 * reused, and the last compares the series made from the closes. A helper builds the candles from
 * rows of five optionals, so a missing value is written as nullopt.
 */
#include "composition/candles.hpp"

#include <gtest/gtest.h>

namespace velmar::composition {
namespace {

MarketContext usd_market() { return {"BTCUSDT", "exchange", "USD", "UTC", "24x7", "continuous", 60}; }

using Row = std::array<std::optional<double>, 5>;  // open, high, low, close, volume

Candles candles_of(const std::vector<Row>& rows, Unit unit = Unit::price("USD")) {
  Candles c;
  c.unit = std::move(unit);
  std::vector<std::int64_t> times;
  for (const auto& row : rows) {
    // The size before the push is the row's index, so three rows get 0, 60000 and 120000: strictly
    // increasing, as the check of the closes demands.
    times.push_back(static_cast<std::int64_t>(times.size()) * 60'000);
    c.open.push_back(row[0]);
    c.high.push_back(row[1]);
    c.low.push_back(row[2]);
    c.close.push_back(row[3]);
    c.volume.push_back(row[4]);
  }
  c.alignment = Alignment(usd_market(), std::move(times));
  return c;
}

TEST(CandlesCheck, ReportsFirstFailureInOrder) {
  const double nan = std::nan("");
  // The second candle also closes at 13, above its high of 12, so the length message shows that
  // lengths are tested before candles.
  Candles short_volume = candles_of({{10, 12, 9, 11, 1}, {10, 12, 9, 13, 1}});
  short_volume.volume = Observations({1});
  Candles bad_times = candles_of({{10, 12, 9, 11, 1}, {10, 12, 9, 11, 1}});
  bad_times.alignment = Alignment(usd_market(), {5, 5});
  struct Case {
    const char* name;
    Candles candles;
    const char* code;
    const char* message;
  };
  // Some rows break more than one rule to pin the order. In the signal row the close of 2 is no
  // condition value, the unit is no price and the close lies below the low of 9; the check of the
  // closes must answer first.
  std::vector<Case> cases = {
      {"flat and zero volume", candles_of({{10, 13, 9, 12, 0}, {5, 5, 5, 5, 0}}), "ok", ""},
      {"missing candle skipped", candles_of({{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}),
       "ok", ""},
      {"short list before closes", short_volume, "candles",
       "Open, high, low, close and volume must have one value per candle."},
      {"closes time axis", bad_times, "time_alignment",
       "Series timestamps must be strictly increasing and match the number of values."},
      {"signal closes before unit", candles_of({{10, 12, 9, 2, 1}}, Unit::signal()), "signal",
       "A condition series only contains true (1), false (0) or unknown observations."},
      {"ratio unit", candles_of({{10, 12, 9, 11, 1}}, Unit::ratio()), "unit", "Candle prices need a price unit."},
      {"volume unknown", candles_of({{10, 12, 9, 11, std::nullopt}}), "candles",
       "A candle is either complete or entirely missing."},
      {"nan open", candles_of({{nan, 12, 9, 11, 1}}), "non_finite", "NaN and infinity are not valid observations."},
      {"close above high", candles_of({{10, 12, 9, 13, 1}}), "candles",
       "Each candle needs low <= open, close <= high and a volume of zero or more."},
      {"negative volume", candles_of({{10, 12, 9, 11, -1}}), "candles",
       "Each candle needs low <= open, close <= high and a volume of zero or more."},
  };
  for (const auto& c : cases) {
    auto r = c.candles.check();
    EXPECT_EQ(r ? "ok" : r.error().code, c.code) << c.name;
    if (!r) {
      EXPECT_EQ(r.error().message, c.message) << c.name;
    }
  }
}

// A passed check is remembered by the five buffers together: copies pass without a second look,
// and any change, mixing or swap of the lists is checked again.
TEST(CandlesCheck, RemembersOnlyTheListsThatPassedTogether) {
  const std::string order = "Each candle needs low <= open, close <= high and a volume of zero or more.";
  auto failure = [](const Candles& c) { return c.check() ? std::string("ok") : c.check().error().message; };
  Candles a = candles_of({{10, 12, 9, 11, 1}, {10, 12, 9, 10.5, 1}});
  // Valid on its own, but its closes of 21 lie above the highs of 12 in `a`, which the mixed case
  // relies on.
  Candles b = candles_of({{20, 22, 19, 21, 1}, {20, 22, 19, 21, 1}});
  ASSERT_TRUE(a.check());
  ASSERT_TRUE(b.check());

  Candles copy = a;
  EXPECT_EQ(failure(copy), "ok");
  copy.close.set(1, 13);  // copy on write: a buffer of its own, unmarked
  EXPECT_EQ(failure(copy), order);
  EXPECT_EQ(failure(a), "ok");

  // No copy shares these buffers, so the write below needs no new one; the write itself has to
  // make the remembered pass void.
  Candles own = candles_of({{10, 12, 9, 11, 1}});
  ASSERT_TRUE(own.check());
  own.volume.set(0, -1);  // changed in place
  EXPECT_EQ(failure(own), order);

  Candles mixed = a;
  mixed.close = b.close;  // each list passed, but not with these others
  EXPECT_EQ(failure(mixed), order);
  EXPECT_EQ(failure(b), "ok");

  Candles swapped = a;
  // The opens become 12 and the highs 10, which breaks the order rule, so the remembered pass must
  // depend on the place of each list and not just on the set of buffers.
  std::swap(swapped.open, swapped.high);  // the same five buffers in other places
  EXPECT_EQ(failure(swapped), order);
}

TEST(CandlesCheck, ClosesKeepUnitAlignmentAndWarmup) {
  Candles c = candles_of({{10, 12, 9, 11, 1}, {10, 12, 9, 10.5, 1}});
  c.warmup = 1;
  Series closes = c.closes();
  EXPECT_EQ(closes.unit, Unit::price("USD"));
  // Compares buffers, not timestamps: the closes must share the axis instead of building an equal
  // one.
  EXPECT_TRUE(closes.alignment.same_buffer(c.alignment));
  EXPECT_EQ(closes.values, Observations({11, 10.5}));
  EXPECT_EQ(closes.warmup, 1u);
}

}  // namespace
}  // namespace velmar::composition
