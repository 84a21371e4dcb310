/*
 * Computes the summary figures of a candle chart: returns, volatility, drawdown, place in the
 * range, distance from averages, and how single candles behaved. chart_stats drives it, copying
 * out the closes and filling one result step by step through the helpers. Figures about price use
 * all the candles, the last one included even while it is still open. Figures that judge single
 * candles go through closed_figures, which gets the list without that open candle. A figure with
 * too little data behind it is skipped, so short and empty charts still give a result.
 */
#include "binance/chart_stats.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <limits>

namespace velmar::binance {
namespace {

// Each count is the window's length in candles of the table's interval: three days of hourly
// candles are 3 × 24 = 72. A label and its count must be changed together.
constexpr std::array<WindowSpec, 5> kHourWindows{{{"1h", 1}, {"4h", 4}, {"12h", 12}, {"24h", 24}, {"3d", 72}}};
constexpr std::array<WindowSpec, 5> kFourHourWindows{{{"4h", 1}, {"24h", 6}, {"3d", 18}, {"7d", 42}, {"14d", 84}}};
constexpr std::array<WindowSpec, 5> kDayWindows{{{"1d", 1}, {"7d", 7}, {"30d", 30}, {"90d", 90}, {"180d", 180}}};
// Has six entries where the other tables have five, so its array size differs.
constexpr std::array<WindowSpec, 6> kWeekWindows{
    {{"1w", 1}, {"4w", 4}, {"13w", 13}, {"26w", 26}, {"52w", 52}, {"104w", 104}}};

constexpr std::array<std::uint32_t, 3> kAveragePeriods{20, 50, 200};
// Must stay in ascending order, since the first width that fits is taken. Powers of ten from 100
// carry on where this list ends.
constexpr std::array<double, 12> kWidths{0.05, 0.1, 0.25, 0.5, 1, 2, 2.5, 5, 10, 20, 25, 50};

// floor(x) as a signed 64-bit integer, saturating at its range; not-a-number gives 0.
std::int64_t floor_index(double x) {
  if (std::isnan(x)) return 0;
  const double f = std::floor(x);
  // 2^63 is exact as a double but one past the largest integer, hence >=. Converting a value
  // outside the range would be undefined.
  if (f >= 9'223'372'036'854'775'808.0) return std::numeric_limits<std::int64_t>::max();
  // -2^63 itself is a valid integer, so only values below it are clamped.
  if (f < -9'223'372'036'854'775'808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(f);
}

// 10^exponent, the float nearest to it (repeated multiplication drifts past 1e22).
double power_of_ten(int exponent) {
  const std::string text = "1e" + std::to_string(exponent);
  // from_chars leaves the value alone when the number is out of range, so 1e309 comes back as
  // infinity. distribution_width relies on that to stop.
  double value = std::numeric_limits<double>::infinity();
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// At most 15 buckets, each of an index whose start (index × width) and end are apart: past 2^52
// widths from zero a bucket's ends would round to one float, and its index away from the value.
bool fits(double lowest, double highest, double width) {
  constexpr double kLargestIndex = 4'503'599'627'370'496.0;  // 2^52
  // For moves from -1.2 to 3.4, width 0.25 gives indexes -5 to 13, 19 buckets and too many; width
  // 0.5 gives -3 to 6, ten buckets. If a division overflows to infinity, the comparisons fail and
  // the width is refused.
  const double lo = std::floor(lowest / width), hi = std::floor(highest / width);
  return hi - lo + 1 <= static_cast<double>(kMaxDistributionBuckets) && std::abs(lo) <= kLargestIndex &&
         std::abs(hi) <= kLargestIndex;
}

// Counts back from the newest candle: moves of 1, -2, 0.5 and 0.3 give 2, and two falls at the end
// give -2.
std::int32_t streak_of(std::span<const CandleMove> moves) {
  std::int32_t s = 0;
  for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
    const std::int32_t count = move->pct > 0 ? 1 : move->pct < 0 ? -1 : 0;
    // An unchanged candle ends the streak, and as the newest candle it makes the streak 0.
    if (count == 0) break;
    if (s != 0 && (count > 0) != (s > 0)) break;
    s += count;
  }
  return s;
}

// The figures that judge single candles: only the closed ones.
void closed_figures(std::span<const LiveCandle> closed, MarketStats& stats) {
  const std::size_t m = closed.size();
  std::vector<CandleMove> moves;
  moves.reserve(m);
  for (const LiveCandle& c : closed) moves.push_back({c.open_time, (c.close / c.open - 1) * 100});
  // Set before the early return, so a chart with no closed candle still reports a streak and a
  // count of 0.
  stats.streak = streak_of(moves);
  stats.closed_candles = m;
  if (m == 0) return;

  const auto count = static_cast<double>(m);
  double quote_volume = 0, range = 0;
  std::uint64_t rising = 0;
  for (const LiveCandle& c : closed) {
    quote_volume += c.quote_volume;
    // Each range is taken relative to its own open, so candles at different price levels weigh
    // alike.
    range += (c.high - c.low) / c.open * 100;
    if (c.close > c.open) {
      ++rising;
      ++stats.balance.up;
      stats.balance.up_volume += c.quote_volume;
    } else if (c.close < c.open) {
      ++stats.balance.down;
      stats.balance.down_volume += c.quote_volume;
    } else {
      ++stats.balance.flat;
      stats.balance.flat_volume += c.quote_volume;
    }
  }
  stats.mean_quote_volume = quote_volume / count;
  stats.mean_range_pct = range / count;
  // Flat candles count in the total, so this and the share of falling candles need not add up to
  // 100.
  stats.up_share_pct = static_cast<double>(rising) / count * 100;
  for (const CandleMove& move : moves) {
    // On a tie the best move is the latest candle, because of >=, while the worst stays the
    // earliest.
    if (!stats.best || move.pct >= stats.best->pct) stats.best = move;
    if (!stats.worst || move.pct < stats.worst->pct) stats.worst = move;
  }
  // Guards the division when no volume was traded.
  if (*stats.mean_quote_volume > 0) stats.last_volume_ratio = closed.back().quote_volume / *stats.mean_quote_volume;
  std::vector<double> pcts;
  pcts.reserve(m);
  for (const CandleMove& move : moves) pcts.push_back(move.pct);
  stats.distribution = move_distribution(pcts);
}

}  // namespace

// The spans point at constant tables that live as long as the program. An unknown interval gives
// an empty span, and so no return rows.
std::span<const WindowSpec> return_window_table(std::string_view interval) {
  if (interval == "1h") return kHourWindows;
  if (interval == "4h") return kFourHourWindows;
  if (interval == "1d") return kDayWindows;
  if (interval == "1w") return kWeekWindows;
  return {};
}

// Based on a year of 365 days without market breaks: 365 × 24 = 8760 hours. The 0 for an unknown
// interval turns the annual volatility into 0.
double periods_per_year(std::string_view interval) {
  if (interval == "1h") return 8760;
  if (interval == "4h") return 2190;
  if (interval == "1d") return 365;
  if (interval == "1w") return 365.0 / 7.0;
  return 0;
}

std::vector<ReturnWindow> return_windows(std::span<const WindowSpec> windows, std::span<const double> closes,
                                         double last) {
  std::vector<ReturnWindow> out;
  out.reserve(windows.size());
  const std::size_t n = closes.size();
  for (const WindowSpec& w : windows) {
    ReturnWindow r{std::string(w.label), w.candles, std::nullopt};
    // A window of 24 candles needs 25 closes, as it compares with the close 24 steps before the
    // last. The test also keeps the unsigned index from wrapping; a window that is too long keeps
    // its row without a percentage.
    if (w.candles < n) r.pct = (last / closes[n - 1 - w.candles] - 1) * 100;
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<double> log_returns(std::span<const double> closes) {
  std::vector<double> out;
  // Without this, size() - 1 would wrap around on an empty list.
  if (closes.size() < 2) return out;
  out.reserve(closes.size() - 1);
  for (std::size_t i = 1; i < closes.size(); ++i) out.push_back(std::log(closes[i] / closes[i - 1]));
  return out;
}

std::vector<double> true_ranges(std::span<const LiveCandle> candles) {
  std::vector<double> out;
  out.reserve(candles.size());
  for (std::size_t i = 0; i < candles.size(); ++i) {
    const LiveCandle& c = candles[i];
    // The first candle has no previous close, so its range is just high minus low.
    if (i == 0) {
      out.push_back(c.high - c.low);
      continue;
    }
    const double previous = candles[i - 1].close;
    // Counts a gap between candles: with a previous close of 100, a high of 110 and a low of 105,
    // the range is 10 and not 5.
    out.push_back(std::max({c.high - c.low, std::abs(c.high - previous), std::abs(c.low - previous)}));
  }
  return out;
}

std::vector<AverageDistance> average_distances(std::span<const std::uint32_t> periods, std::span<const double> closes,
                                               double last) {
  std::vector<AverageDistance> out;
  for (std::uint32_t p : periods) {
    // A period longer than the chart is left out, so the result can be shorter than the list of
    // periods.
    if (p > closes.size()) continue;
    double sum = 0;
    for (std::size_t i = closes.size() - p; i < closes.size(); ++i) sum += closes[i];
    const double value = sum / p;
    out.push_back({p, value, (last / value - 1) * 100});
  }
  return out;
}

// NaN or infinity would spoil the minimum, the maximum and the bucket indexes built on them.
std::vector<double> finite_values(std::span<const double> values) {
  std::vector<double> out;
  out.reserve(values.size());
  for (double v : values)
    if (std::isfinite(v)) out.push_back(v);
  return out;
}

std::vector<DistributionBucket> distribution_buckets(std::span<const std::uint64_t> counts, std::int64_t lowest_index,
                                                     double width) {
  std::vector<DistributionBucket> out;
  out.reserve(counts.size());
  for (std::size_t j = 0; j < counts.size(); ++j) {
    // Multiplies the index instead of adding the width repeatedly, so rounding errors don't build
    // up. Index -3 with width 0.5 starts at -1.5.
    const double from = static_cast<double>(lowest_index + static_cast<std::int64_t>(j)) * width;
    out.push_back({from, from + width, counts[j]});
  }
  return out;
}

std::vector<DistributionBucket> move_distribution(std::span<const double> pcts) {
  const std::vector<double> values = finite_values(pcts);
  if (values.empty()) return {};
  const auto [lowest, highest] = std::ranges::minmax(values);
  const double width = distribution_width(lowest, highest);
  const std::int64_t lo = floor_index(lowest / width);
  const std::int64_t hi = floor_index(highest / width);
  // Covers the whole span, so empty buckets in the middle stay with a count of 0. Moves of -1.2,
  // 0.3 and 3.4 give width 0.5, indexes -3 to 6 and ten counts.
  std::vector<std::uint64_t> counts(static_cast<std::size_t>(hi - lo) + 1, 0);
  // Uses the same floor as lo, so the lowest value lands in slot 0 and none goes below it; 0.3 has
  // index 0 and goes to slot 3.
  for (double v : values) ++counts[static_cast<std::size_t>(floor_index(v / width) - lo)];
  return distribution_buckets(counts, lo, width);
}

double distribution_width(double lowest, double highest) {
  for (double width : kWidths)
    if (fits(lowest, highest, width)) return width;
  for (int exponent = 2;; ++exponent) {
    const double width = power_of_ten(exponent);
    // The second condition ends the loop at 1e308, the last finite power of ten, even if nothing
    // fits.
    if (fits(lowest, highest, width) || !std::isfinite(power_of_ten(exponent + 1))) return width;
  }
}

MarketStats chart_stats(std::span<const LiveCandle> candles, std::string_view interval, bool last_open) {
  MarketStats stats;
  const std::size_t n = candles.size();
  std::vector<double> closes;
  closes.reserve(n);
  for (const LiveCandle& c : candles) closes.push_back(c.close);
  const double last = n == 0 ? 0 : closes.back();

  // Comes before the empty return, so a chart without candles still lists its windows, without
  // percentages.
  stats.returns = return_windows(return_window_table(interval), closes, last);
  if (n == 0) return stats;

  const std::vector<double> r = log_returns(closes);
  // The sample variance divides by one less than the number of returns, so at least three closes
  // are needed.
  if (r.size() >= 2) {
    double sum = 0;
    for (double v : r) sum += v;
    const double mean = sum / static_cast<double>(r.size());
    double squares = 0;
    for (double v : r) squares += (v - mean) * (v - mean);
    const double variance = squares / static_cast<double>(r.size() - 1);
    // Deviation grows with the square root of time: 0.01 per daily candle becomes 0.01 × √365 ×
    // 100, about 19.1 percent a year.
    stats.volatility_pct = std::sqrt(variance) * std::sqrt(periods_per_year(interval)) * 100;
  }

  // Starts below any price, so the first close becomes the first peak. Closes of 100, 120, 90 and
  // 110 give -25, from 90 against 120.
  double peak = std::numeric_limits<double>::lowest();
  for (double c : closes) {
    peak = std::max(peak, c);
    stats.max_drawdown_pct = std::min(stats.max_drawdown_pct, (c / peak - 1) * 100);
  }

  double high = candles[0].high, low = candles[0].low;
  for (const LiveCandle& c : candles) {
    high = std::max(high, c.high);
    low = std::min(low, c.low);
  }
  stats.from_high_pct = (last / high - 1) * 100;
  stats.from_low_pct = (last / low - 1) * 100;
  // A chart without any range would divide by zero, so it reports the middle. With a low of 90, a
  // high of 110 and a last close of 105, the position is 75.
  stats.range_position_pct = low < high ? (last - low) / (high - low) * 100 : 50;

  if (n >= kAtrCandles) {
    // Computed over all candles and then cut to the newest ones, so the first range in the window
    // still sees the close before it, unless the window starts at the chart's first candle.
    const std::vector<double> ranges = true_ranges(candles);
    double sum = 0;
    for (std::size_t i = n - kAtrCandles; i < n; ++i) sum += ranges[i];
    stats.atr_pct = sum / kAtrCandles / last * 100;
  }

  stats.averages = average_distances(kAveragePeriods, closes, last);
  // n is at least 1 here, so n - 1 can't wrap; a lone open candle leaves an empty list.
  closed_figures(candles.first(last_open ? n - 1 : n), stats);
  return stats;
}

}  // namespace velmar::binance
