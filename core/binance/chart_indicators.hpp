#pragma once
// The indicator lines a chart draws over and under its candles (moving averages, Bollinger bands,
// RSI, MACD), each evaluated by the strategy language's own node kinds over a series of the chart's
// closes, so that a line and the node of the same kind agree, warm-up included.
//   VELMAR_TRY(auto results, chart_indicators(open_times, closes, 3600, "USDT", {IndicatorRequest{Rsi{14}}}));
//   results[0].bounds;          // {0, 100}
//   results[0].lines[0].name;   // "RSI"
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "composition/observations.hpp"
#include "composition/registry.hpp"
#include "composition/series.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::binance {

namespace indicator {
struct Sma {
  std::uint32_t period = 0;
  friend bool operator==(const Sma&, const Sma&) = default;
};
struct Ema {
  std::uint32_t period = 0;
  friend bool operator==(const Ema&, const Ema&) = default;
};
struct Bollinger {
  std::uint32_t period = 0;
  double deviations = 0;
  friend bool operator==(const Bollinger&, const Bollinger&) = default;
};
struct Rsi {
  std::uint32_t period = 0;
  friend bool operator==(const Rsi&, const Rsi&) = default;
};
struct Macd {
  std::uint32_t fast = 0, slow = 0, signal = 0;
  friend bool operator==(const Macd&, const Macd&) = default;
};
}  // namespace indicator

// One indicator of one chart, alternatives in tag order: sma, ema, bollinger, rsi, macd.
using IndicatorRequest =
    std::variant<indicator::Sma, indicator::Ema, indicator::Bollinger, indicator::Rsi, indicator::Macd>;

enum class IndicatorPane { price, lower };
enum class LineStyle { line, columns };

struct IndicatorLine {
  std::string name;
  LineStyle style = LineStyle::line;
  composition::Observations values;  // one per candle; unknown during the warm-up
};

struct IndicatorResult {
  std::string label;
  IndicatorPane pane = IndicatorPane::price;
  std::optional<std::pair<double, double>> bounds;  // low, high of the lower pane's scale
  std::vector<double> levels;
  std::vector<IndicatorLine> lines;
};

inline constexpr std::size_t kMaxChartIndicators = 8;
inline constexpr std::uint32_t kMaxIndicatorPeriod = 500;

// One result per request, in order; the first failing request fails the whole call.
[[nodiscard]] support::Result<std::vector<IndicatorResult>> chart_indicators(std::span<const std::int64_t> open_times,
                                                                             std::span<const double> closes,
                                                                             std::uint32_t interval_seconds,
                                                                             std::string_view quote,
                                                                             std::span<const IndicatorRequest> requests);

[[nodiscard]] support::Result<std::vector<IndicatorResult>> compute_indicators(
    std::span<const IndicatorRequest> requests, const composition::Registry& registry,
    const composition::Series& series);

[[nodiscard]] support::Result<IndicatorResult> indicator_result(const IndicatorRequest& request,
                                                                const composition::Registry& registry,
                                                                const composition::Series& series);

// The value as a JSON integer when 1 <= value <= 500, else "parameter": "{what} must be between 1
// and 500 candles."
[[nodiscard]] support::Result<support::Json> check_period(std::string_view what, std::uint32_t value);

// The output values of node kind `kind` with the chart series on its `series` port.
[[nodiscard]] support::Result<composition::Observations> evaluate_indicator_node(
    const composition::Series& series, const composition::Registry& registry, std::string_view kind,
    const std::vector<std::pair<std::string, support::Json>>& params);

}  // namespace velmar::binance
