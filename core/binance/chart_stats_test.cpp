/*
 * Feeds small hand-built candle series to chart_stats and to some of the functions beside it, and
 * compares the results with figures worked out in the tests. The three builders space candles an
 * hour apart from one start time, so a candle's index alone gives its open time. Doubles are
 * compared exactly, so an expected value has to follow the same order of operations as the code
 * under test. The last_open flag decides whether the newest candle counts in the closed figures,
 * and several tests set it both ways or put an extreme candle there.
 */
#include "binance/chart_stats.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmar::binance {
namespace {

constexpr std::int64_t kT0 = 1'704'067'200'000;
constexpr std::int64_t kHour = 3'600'000;

// Rows are written open, high, low, close, the order in which candles_of hands them on. Quote
// volume is 1 unless a test cares about it.
struct Ohlc {
  double open, high, low, close, quote_volume = 1;
};

std::vector<LiveCandle> candles_of(std::initializer_list<Ohlc> rows) {
  std::vector<LiveCandle> out;
  // The size of out is read before the row is added, so row i opens at kT0 plus i hours.
  for (const Ohlc& r : rows)
    out.push_back({kT0 + static_cast<std::int64_t>(out.size()) * kHour, r.open, r.high, r.low, r.close, 1,
                   r.quote_volume, 0});
  return out;
}

// n candles whose close is f(i), opening at the previous close, high and low one away.
template <class F>
std::vector<LiveCandle> closing(std::size_t n, F f) {
  std::vector<LiveCandle> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double close = f(i);
    // Opening at the previous close leaves no gaps, so a candle's direction is that of its close
    // against the one before. The first candle has no predecessor and is flat.
    const double open = i == 0 ? close : out.back().close;
    // The high is 1 above the larger of open and close, the low 0.5 below the smaller, so a candle
    // spans its body plus 1.5. From 100 to 104 that is 105 - 99.5 = 5.5.
    out.push_back({kT0 + static_cast<std::int64_t>(i) * kHour, open, std::max(open, close) + 1,
                   std::min(open, close) - 0.5, close, 1, 10, 0});
  }
  return out;
}

// Candles whose moves (close against open, in percent) have these signs, oldest first.
std::vector<LiveCandle> moving(std::initializer_list<int> signs) {
  std::vector<LiveCandle> out;
  for (int sign : signs) {
    // Against the fixed open of 100 these closes are moves of +10, -10 and 0 percent, and all of
    // them lie within the low of 80 and the high of 120.
    const double close = sign > 0 ? 110 : sign < 0 ? 90 : 100;
    out.push_back({kT0 + static_cast<std::int64_t>(out.size()) * kHour, 100, 120, 80, close, 1, 1, 0});
  }
  return out;
}

TEST(ChartStats, ReturnsUseTheOpenCandleAndClosedFiguresLeaveItOut) {
  // Closes run from 100 to 267. The open candle supplies the 267 that returns start from: the
  // 72-candle window compares it with 195. Closed figures stop at 266.
  const auto candles = closing(168, [](std::size_t i) { return 100.0 + static_cast<double>(i); });
  const MarketStats s = chart_stats(candles, "1h", true);
  EXPECT_EQ(s.closed_candles, 167u);
  const double last = 267;
  ASSERT_EQ(s.returns.size(), 5u);
  const std::pair<std::string, std::uint32_t> windows[] = {{"1h", 1}, {"4h", 4}, {"12h", 12}, {"24h", 24}, {"3d", 72}};
  for (std::size_t w = 0; w < 5; ++w) {
    EXPECT_EQ(s.returns[w].label, windows[w].first);
    EXPECT_EQ(s.returns[w].candles, windows[w].second);
    EXPECT_EQ(s.returns[w].pct, (last / (last - windows[w].second) - 1) * 100) << windows[w].first;
  }
  EXPECT_EQ(s.max_drawdown_pct, 0.0);  // rising all the way
  EXPECT_EQ(s.streak, 166);  // the first candle opens at its own close: flat
  EXPECT_EQ(s.balance.up, 166u);  // the first candle opens at its own close
  EXPECT_EQ(s.balance.flat, 1u);
  EXPECT_EQ(chart_stats(candles, "1h", false).closed_candles, 168u);
}

TEST(ChartStats, WindowsAndAveragesNeedEnoughCandles) {
  const auto flat = [](std::size_t) { return 50.0; };
  const MarketStats daily = chart_stats(closing(100, flat), "1d", false);
  // A window that is too long keeps its entry and only lacks its percentage, so the list has five
  // entries whatever the chart's length. With 100 candles, 90 back exists and 180 back does not.
  ASSERT_EQ(daily.returns.size(), 5u);
  EXPECT_EQ(daily.returns[3].label, "90d");
  EXPECT_EQ(daily.returns[3].pct, 0.0);
  EXPECT_EQ(daily.returns[4].label, "180d");
  EXPECT_EQ(daily.returns[4].pct, std::nullopt);

  const auto periods = [](const MarketStats& s) {
    std::vector<std::uint64_t> out;
    for (const AverageDistance& a : s.averages) out.push_back(a.period);
    return out;
  };
  // Averages behave differently from windows: a period longer than the chart is left out
  // altogether, so 150 closes give no entry for 200.
  EXPECT_EQ(periods(chart_stats(closing(150, flat), "1d", false)), (std::vector<std::uint64_t>{20, 50}));
  EXPECT_EQ(periods(chart_stats(closing(260, flat), "1w", false)), (std::vector<std::uint64_t>{20, 50, 200}));
  EXPECT_EQ(chart_stats(closing(260, flat), "1w", false).returns.back().label, "104w");

  const auto rising = closing(25, [](std::size_t i) { return 10.0 + static_cast<double>(i); });
  const MarketStats s = chart_stats(rising, "4h", false);
  double sum = 0;
  // The mean covers the newest 20 of the 25 closes, 15 to 34, which sum to 490. The average is
  // 24.5, and the last close of 34 stands about 38.8 percent above it.
  for (std::size_t i = 5; i < 25; ++i) sum += rising[i].close;
  ASSERT_EQ(s.averages.size(), 1u);
  EXPECT_EQ(s.averages[0], (AverageDistance{20, sum / 20, (34.0 / (sum / 20) - 1) * 100}));
  EXPECT_EQ(s.returns[0].label, "4h");
  // Eighteen candles back from index 24 is index 6, whose close is 16, so the return is 112.5
  // percent.
  EXPECT_EQ(s.returns[2], (ReturnWindow{"3d", 18, (34.0 / 16.0 - 1) * 100}));
  EXPECT_EQ(s.returns[3].pct, std::nullopt);  // 42 back
}

TEST(ChartStats, VolatilityNeedsThreeCandlesAndAtrFourteen) {
  // Two closes give a single log return, and a variance that divides by the count less one has
  // nothing to divide by.
  EXPECT_EQ(chart_stats(closing(2, [](std::size_t i) { return 100.0 + i; }), "1d", false).volatility_pct, std::nullopt);
  // The closes are 100, 110 and 98. Their two log returns are the fewest that give a variance,
  // with a divisor of 2 - 1 = 1.
  const auto three = closing(3, [](std::size_t i) { return i == 1 ? 110.0 : 100.0 - static_cast<double>(i); });
  const double r1 = std::log(110.0 / 100.0), r2 = std::log(98.0 / 110.0);
  const double mean = (r1 + r2) / 2;
  const double variance = ((r1 - mean) * (r1 - mean) + (r2 - mean) * (r2 - mean)) / 1;
  struct Case {
    std::string_view interval;
    double per_year;
  };
  for (const Case c : {Case{"1h", 8760}, Case{"4h", 2190}, Case{"1d", 365}, Case{"1w", 52.142857142857146}}) {
    EXPECT_EQ(periods_per_year(c.interval), c.per_year);
    // The two roots are taken separately and then multiplied. A single root of the product could
    // differ in the last bit and fail the exact comparison.
    EXPECT_EQ(chart_stats(three, c.interval, false).volatility_pct,
              std::sqrt(variance) * std::sqrt(c.per_year) * 100) << c.interval;
  }

  const auto zigzag = [](std::size_t i) { return i % 2 == 0 ? 100.0 : 104.0; };
  // Thirteen candles are one short of kAtrCandles. The first candle's plain high minus low counts
  // as a range, so fourteen candles are enough, not fifteen.
  EXPECT_EQ(chart_stats(closing(13, zigzag), "1h", false).atr_pct, std::nullopt);
  const auto fourteen = closing(14, zigzag);
  const std::vector<double> ranges = true_ranges(fourteen);
  EXPECT_EQ(ranges[0], 1.5);  // high minus low of the first candle
  EXPECT_EQ(ranges[1], 5.5);
  // A gap: the high stands 12 above the previous close, the candle itself spans 3.
  EXPECT_EQ(true_ranges(candles_of({{100, 101, 99, 100}, {110, 112, 109, 111}, {90, 91, 88, 89}})),
            (std::vector<double>{2, 12, 23}));
  // One range of 1.5 and thirteen of 5.5 sum to 73. Their plain mean, about 5.21, is then taken as
  // a share of the last close, 104, which gives about 5.01 percent.
  double sum = 0;
  for (double r : ranges) sum += r;
  EXPECT_EQ(chart_stats(fourteen, "1h", false).atr_pct, sum / 14 / 104.0 * 100);
}

TEST(ChartStats, DrawdownRangeAndDistanceFromHighAndLow) {
  // Drawdown follows closes only: from 120 down to 90 is -25 percent, though the highs and lows
  // reach further. The distances from high and low use the extremes instead, 131 and 85.
  const auto candles = candles_of({{100, 101, 99, 100}, {100, 121, 99, 120}, {120, 125, 89, 90}, {90, 131, 85, 130}});
  const MarketStats s = chart_stats(candles, "1h", false);
  EXPECT_EQ(s.max_drawdown_pct, (90.0 / 120.0 - 1) * 100);
  EXPECT_EQ(s.from_high_pct, (130.0 / 131.0 - 1) * 100);
  EXPECT_EQ(s.from_low_pct, (130.0 / 85.0 - 1) * 100);
  EXPECT_EQ(s.range_position_pct, (130.0 - 85.0) / (131.0 - 85.0) * 100);

  // With every price equal the range is zero and the position would be 0 / 0, so the middle, 50,
  // stands in for it.
  const MarketStats level = chart_stats(candles_of({{5, 5, 5, 5}, {5, 5, 5, 5}}), "1h", false);
  EXPECT_EQ(level.range_position_pct, 50.0);
  EXPECT_EQ(level.max_drawdown_pct, 0.0);
}

TEST(ChartStats, StreaksWalkBackFromTheNewestClosedCandle) {
  struct Case {
    std::vector<LiveCandle> candles;
    bool last_open;
    std::int32_t streak;
  };
  // The newest closed candle sets the sign, and the count runs back until a candle moves
  // differently. A flat newest candle gives 0 however many rises precede it, and so does having no
  // closed candle at all.
  const Case cases[] = {
      {moving({+1, +1, 0}), false, 0},
      {moving({-1, +1, +1}), false, 2},
      {moving({+1, -1, -1, -1}), false, -3},
      {moving({-1, -1, +1}), true, -2},  // the open candle is left out
      {moving({+1}), true, 0},
      {{}, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(chart_stats(c.candles, "1h", c.last_open).streak, c.streak);
}

TEST(ChartStats, ClosedCandleFiguresBestWorstAndBalance) {
  // Moves +10, -10, +10, -10, then an open candle of +50 that none of these figures may see.
  auto candles = candles_of(
      {{100, 120, 80, 110, 4}, {100, 120, 80, 90, 2}, {100, 120, 80, 110, 0}, {100, 120, 80, 90, 6}, {100, 160, 90, 150, 99}});
  const MarketStats s = chart_stats(candles, "1h", true);
  EXPECT_EQ(s.closed_candles, 4u);
  EXPECT_EQ(s.best, (CandleMove{kT0 + 2 * kHour, (110.0 / 100.0 - 1) * 100}));  // the newer of two equal tops
  EXPECT_EQ(s.worst, (CandleMove{kT0 + kHour, (90.0 / 100.0 - 1) * 100}));     // the older of two equal lows
  // The closed volumes 4, 2, 0 and 6 average 3, and the newest, 6, is twice that. Had the open
  // candle's 99 slipped in, both figures would change.
  EXPECT_EQ(s.mean_quote_volume, 3.0);
  EXPECT_EQ(s.last_volume_ratio, 2.0);
  EXPECT_EQ(s.up_share_pct, 50.0);
  EXPECT_EQ(s.mean_range_pct, 40.0);
  // The fields are up, down and flat counts, then their volumes: 4 + 0 for the rises and 2 + 6 for
  // the falls.
  EXPECT_EQ(s.balance, (UpDownBalance{2, 2, 0, 4, 8, 0}));

  for (LiveCandle& c : candles) c.quote_volume = 0;
  const MarketStats quiet = chart_stats(candles, "1h", true);
  EXPECT_EQ(quiet.mean_quote_volume, 0.0);
  // A mean of zero is still a valid mean, but a ratio to it would be 0 / 0, so the ratio is
  // absent.
  EXPECT_EQ(quiet.last_volume_ratio, std::nullopt);
}

TEST(ChartStats, OneOpenCandleLeavesOnlyThePriceLevelFigures) {
  const MarketStats s = chart_stats(candles_of({{100, 110, 90, 105, 7}}), "1d", true);
  EXPECT_EQ(s.closed_candles, 0u);
  // These figures are absent rather than zero, so a reader can tell "no data" from a measured 0.
  // Streak, balance and drawdown have no absent state and stay at zero.
  for (const auto& figure : {s.mean_range_pct, s.up_share_pct, s.mean_quote_volume, s.last_volume_ratio, s.volatility_pct,
                             s.atr_pct})
    EXPECT_EQ(figure, std::nullopt);
  EXPECT_EQ(s.best, std::nullopt);
  EXPECT_EQ(s.worst, std::nullopt);
  EXPECT_EQ(s.balance, UpDownBalance{});
  EXPECT_TRUE(s.distribution.empty());
  EXPECT_EQ(s.streak, 0);
  EXPECT_EQ(s.max_drawdown_pct, 0.0);
  // The level figures do count the open candle: 105 lies 15 into a range of 20, which is 75
  // percent.
  EXPECT_EQ(s.range_position_pct, (105.0 - 90.0) / (110.0 - 90.0) * 100);
  EXPECT_EQ(s.returns.size(), 5u);
  for (const ReturnWindow& r : s.returns) EXPECT_EQ(r.pct, std::nullopt);
}

TEST(ChartStats, TheMoveDistributionPicksTheFirstWidthOfAtMostFifteenBuckets) {
  struct Case {
    std::vector<double> moves;
    double width;
    std::int64_t lowest_index;
    std::vector<std::uint64_t> counts;
  };
  // The lowest index is the lowest move divided by the width, rounded down, and a move on an edge
  // belongs to the bucket that starts there. In the first row -0.3 / 0.25 is -1.2, so it lands in
  // bucket -2, the third from -4, while 1 opens bucket 4.
  const Case cases[] = {
      {{-1, -0.3, 0, 0.2, 0.99, 1}, 0.25, -4, {1, 0, 1, 0, 2, 0, 0, 1, 1}},
      {{-3, 4}, 0.5, -6, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {{-10, 25}, 2.5, -4, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      // 0.6 / 0.05 is 11.999999999999998: twelve buckets of 0.05, the last holding 0.6.
      {{0.01, 0.6}, 0.05, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {{0.0, 0.0}, 0.05, 0, {2}},
      {{-90, 1000}, 100, -1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      // Past 50 % the width keeps growing by tens until fifteen buckets suffice.
      {{0, 9'999'999'900}, 1e9, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {{-100, 1.7e308}, 1e308, -1, {1, 0, 1}},
      // A move far from zero takes a width at which its bucket's ends stay apart.
      {{1e22}, 1e7, 1'000'000'000'000'000, {1}},
      {{std::nan(""), 2.0, std::numeric_limits<double>::infinity()}, 0.05, 40, {1}},
  };
  for (const Case& c : cases) {
    const std::vector<DistributionBucket> buckets = move_distribution(c.moves);
    // A wrong size has to stop the test here, because the loop below indexes counts by bucket.
    ASSERT_EQ(buckets.size(), c.counts.size()) << c.width;
    for (std::size_t j = 0; j < buckets.size(); ++j) {
      // Each lower edge is index times width, not a running sum, so rounding errors do not pile up
      // from bucket to bucket.
      const double from = static_cast<double>(c.lowest_index + static_cast<std::int64_t>(j)) * c.width;
      EXPECT_EQ(buckets[j], (DistributionBucket{from, from + c.width, c.counts[j]})) << c.width << " bucket " << j;
      // Near 1e22 neighbouring doubles lie about 2.1 million apart, so adding a width of 1e6 would
      // give 1e22 again and an empty bucket. A width of 1e7 keeps the ends apart.
      EXPECT_LT(buckets[j].from_pct, buckets[j].to_pct) << c.width << " bucket " << j;
    }
  }
  // With no finite move there is no lowest or highest to span, so the result is empty rather than
  // one bucket of zero.
  EXPECT_TRUE(move_distribution(std::vector<double>{std::nan("")}).empty());
  EXPECT_EQ(move_distribution(std::vector<double>{-1, 1}).back().from_pct, 1.0);
  EXPECT_EQ(move_distribution(std::vector<double>{-1, 1}).back().to_pct, 1.25);
}

TEST(ChartStats, AnOpenOfOneHundredMillionthAndACloseOfOneGiveTenBuckets) {
  // The first move is about 9,999,999,900 percent and the second is 0. A width of 1e9 puts them in
  // buckets 9 and 0, hence ten buckets, where 1e8 would need about a hundred.
  const MarketStats s = chart_stats(candles_of({{1e-8, 1, 1e-8, 1}, {1, 1, 1, 1}}), "1d", false);
  ASSERT_EQ(s.distribution.size(), 10u);
  EXPECT_EQ(s.distribution.front(), (DistributionBucket{0, 1e9, 1}));
  EXPECT_EQ(s.distribution.back().count, 1u);
  EXPECT_EQ(s.best->pct, (1 / 1e-8 - 1) * 100);
}

}  // namespace
}  // namespace velmar::binance
