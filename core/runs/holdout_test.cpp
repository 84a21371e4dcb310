/*
 * Checks holdout_split with one table of settings, first bar, candle count and expected result,
 * covering shares, dates and the errors for each.
 */
#include "runs/holdout.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace velmar::runs {
namespace {

using support::CodedError;

// Candle i opens at 1000 + 60i, so the table can write a date as a candle number.
std::vector<std::int64_t> times(std::size_t n) {
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(1000 + static_cast<std::int64_t>(i) * 60);
  return out;
}

strategy::BacktestSettings share(double pct, std::optional<std::int64_t> from = std::nullopt) {
  return strategy::BacktestSettings{10'000, 0.1, 0.05, pct, from, std::nullopt};
}

// The common end of each holdout_too_short message; the number in it must match kMinHoldoutSide.
const std::string kShort = " leaves fewer than 10 tradable candles on one side. Use more data or turn the "
                           "out-of-sample split off.";

TEST(HoldoutSplit, Cases) {
  struct Case {
    strategy::BacktestSettings settings;
    std::size_t first, candles;
    support::Result<std::optional<std::size_t>> expected;
  };
  // By share, 12.5% of 100 keeps round(87.5) = 88 in sample, while 20% of 30 leaves 6 out and
  // 12.5% of 60 leaves 7, both under 10. By date, 0 is moved up to bar 20 and leaves nothing in
  // sample, and candle 95 leaves only 5 out.
  const Case cases[] = {
      {share(0), 20, 100, std::nullopt},
      {share(20), 20, 100, std::optional<std::size_t>(84)},
      {share(12.5), 0, 100, std::optional<std::size_t>(88)},
      {share(20), 0, 30, support::fail("holdout_too_short", "Holding out 20%" + kShort)},
      {share(12.5), 0, 60, support::fail("holdout_too_short", "Holding out 12.5%" + kShort)},
      {share(5), 0, 100,
       support::fail("invalid_holdout", "The out-of-sample share must be off or between 10 and 50 percent.")},
      {share(55), 0, 100,
       support::fail("invalid_holdout", "The out-of-sample share must be off or between 10 and 50 percent.")},
      {share(std::nan("")), 0, 100,
       support::fail("invalid_holdout", "The out-of-sample share must be off or between 10 and 50 percent.")},
      {share(20, 1000 + 50 * 60), 0, 100,
       support::fail("invalid_holdout", "Hold out a share of the candles or every candle from a date, not both.")},
      // From a date: the first candle at or after it.
      {share(0, 1000 + 50 * 60), 0, 100, std::optional<std::size_t>(50)},
      {share(0, 1000 + 50 * 60 - 1), 0, 100, std::optional<std::size_t>(50)},
      {share(0, 0), 20, 100,
       support::fail("holdout_too_short", "Holding out the candles from that date" + kShort)},
      {share(0, 1000 + 95 * 60), 0, 100,
       support::fail("holdout_too_short", "Holding out the candles from that date" + kShort)},
  };
  for (const Case& c : cases) {
    // Kept in a local because holdout_split reads the times through a span.
    const auto t = times(c.candles);
    EXPECT_EQ(holdout_split(c.settings, c.first, t, c.candles), c.expected)
        << c.settings.holdout_pct << " " << c.first << " " << c.candles;
  }
}

}  // namespace
}  // namespace velmar::runs
