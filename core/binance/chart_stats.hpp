#pragma once
// The statistics block of a market chart: returns over fixed windows, volatility, drawdown, the
// place in the range, true range, moving-average distances, and figures of the closed candles
// (moves, streak, balance, the distribution of moves). Pure computation; it cannot fail.
//   MarketStats s = chart_stats(candles, "1h", /*last_open=*/true);
//   s.closed_candles;   // candles.size() - 1
//   s.returns[0];       // {"1h", 1, pct}
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binance/live_candle.hpp"

namespace velmar::binance {

struct ReturnWindow {
  std::string label;
  std::uint64_t candles = 0;
  std::optional<double> pct;  // absent when the chart is not longer than the window
  friend bool operator==(const ReturnWindow&, const ReturnWindow&) = default;
};
struct AverageDistance {
  std::uint64_t period = 0;
  double value = 0;
  double distance_pct = 0;
  friend bool operator==(const AverageDistance&, const AverageDistance&) = default;
};
struct UpDownBalance {
  std::uint64_t up = 0, down = 0, flat = 0;
  double up_volume = 0, down_volume = 0, flat_volume = 0;  // quote currency
  friend bool operator==(const UpDownBalance&, const UpDownBalance&) = default;
};
struct DistributionBucket {
  double from_pct = 0, to_pct = 0;
  std::uint64_t count = 0;
  friend bool operator==(const DistributionBucket&, const DistributionBucket&) = default;
};
struct CandleMove {
  std::int64_t open_time = 0;
  double pct = 0;
  friend bool operator==(const CandleMove&, const CandleMove&) = default;
};

struct MarketStats {
  std::vector<ReturnWindow> returns;
  std::optional<double> volatility_pct;
  double max_drawdown_pct = 0;
  double from_high_pct = 0;
  double from_low_pct = 0;
  double range_position_pct = 0;
  std::optional<double> atr_pct;
  std::optional<double> mean_range_pct;
  std::optional<double> up_share_pct;
  std::int32_t streak = 0;
  std::optional<CandleMove> best;
  std::optional<CandleMove> worst;
  std::optional<double> mean_quote_volume;
  std::optional<double> last_volume_ratio;
  std::vector<AverageDistance> averages;
  UpDownBalance balance;
  std::vector<DistributionBucket> distribution;
  std::uint64_t closed_candles = 0;
  friend bool operator==(const MarketStats&, const MarketStats&) = default;
};

// One return window: its label and how many candles back it reaches.
struct WindowSpec {
  std::string_view label;
  std::uint32_t candles;
};

inline constexpr std::uint32_t kAtrCandles = 14;
inline constexpr std::size_t kMaxDistributionBuckets = 15;

// The windows of "1h", "4h", "1d" or "1w"; empty for any other text.
[[nodiscard]] std::span<const WindowSpec> return_window_table(std::string_view interval);
// 8760, 2190, 365 or 365/7; 0 for any other text.
[[nodiscard]] double periods_per_year(std::string_view interval);

// The figures over all candles (the open one included) and over the closed ones (without the newest
// when `last_open`).
[[nodiscard]] MarketStats chart_stats(std::span<const LiveCandle> candles, std::string_view interval, bool last_open);

[[nodiscard]] std::vector<ReturnWindow> return_windows(std::span<const WindowSpec> windows,
                                                       std::span<const double> closes, double last);
// ln(c(i) / c(i - 1)) for i = 1 .. n - 1.
[[nodiscard]] std::vector<double> log_returns(std::span<const double> closes);
// High minus low for the first candle; then the largest of that and the distances of high and low
// from the previous close.
[[nodiscard]] std::vector<double> true_ranges(std::span<const LiveCandle> candles);
// The 20, 50 and 200 candle means that the closes are long enough for.
[[nodiscard]] std::vector<AverageDistance> average_distances(std::span<const std::uint32_t> periods,
                                                             std::span<const double> closes, double last);
[[nodiscard]] std::vector<double> finite_values(std::span<const double> values);
// Buckets lowest_index + j of `width` percent, j = 0 .. counts.size() - 1.
[[nodiscard]] std::vector<DistributionBucket> distribution_buckets(std::span<const std::uint64_t> counts,
                                                                   std::int64_t lowest_index, double width);
// The buckets of the finite moves (percent): all of them from the lowest to the highest, empty
// ones included, of the width below.
[[nodiscard]] std::vector<DistributionBucket> move_distribution(std::span<const double> pcts);
// The first width of 0.05 .. 50 percent that spreads [lowest, highest] over at most 15 buckets; past
// 50, widths grow by powers of ten (100, 1000, ...) until one does.
[[nodiscard]] double distribution_width(double lowest, double highest);

}  // namespace velmar::binance
