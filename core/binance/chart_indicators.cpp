/*
 * Turns indicator requests into named, styled lines of values over a chart's closes. Each request
 * is first mapped by an overload of plan_of to a plan: label, pane, scale and one node kind with
 * parameters per line. The plan's nodes are then run against one shared series, and their outputs
 * are collected in plan order. Parameter errors in a plan surface before any of its nodes run, and
 * the first error ends the whole call. chart_indicators is the entry that builds and checks the
 * series; the functions below it in the call chain take a series and registry from the caller.
 */
#include "binance/chart_indicators.hpp"

#include <cmath>

#include "composition/kernel_reuse.hpp"
#include "composition/node_value.hpp"
#include "composition/official_definitions.hpp"
#include "composition/plan_evaluation.hpp"
#include "support/number_format.hpp"
#include "support/text.hpp"

namespace velmar::binance {
namespace {

using composition::Registry;
using composition::Series;
using support::Json;
using support::Result;

using Params = std::vector<std::pair<std::string, Json>>;

// One line to evaluate. The name and kind are views, so they must point at text that outlives the
// plan; the plans here use string literals.
struct LineSpec {
  std::string_view name;
  LineStyle style;
  std::string_view kind;
  Params params;
};

// What one request draws, before any node is evaluated.
struct Plan {
  // The label, pane, bounds and levels pass unchanged into the result, while the lines still have
  // to be evaluated.
  std::string label;
  IndicatorPane pane = IndicatorPane::price;
  std::optional<std::pair<double, double>> bounds;
  std::vector<double> levels;
  std::vector<LineSpec> lines;
};

// Returns the bare error rather than a Result, so the same helper converts to whichever Result
// type the caller returns.
std::unexpected<support::CodedError> parameter(std::string_view message) { return support::fail("parameter", message); }

// The checked period goes to the node as JSON, while the label is built from the raw number, so
// Sma{3} gives "SMA 3".
Result<Plan> plan_of(const indicator::Sma& r) {
  VELMAR_TRY(Json period, check_period("The period", r.period));
  return Plan{"SMA " + std::to_string(r.period), IndicatorPane::price, std::nullopt, {},
              {{"SMA", LineStyle::line, "official.sma@1", {{"period", period}}}}};
}

Result<Plan> plan_of(const indicator::Ema& r) {
  VELMAR_TRY(Json period, check_period("The period", r.period));
  return Plan{"EMA " + std::to_string(r.period), IndicatorPane::price, std::nullopt, {},
              {{"EMA", LineStyle::line, "official.ema@1", {{"period", period}}}}};
}

Result<Plan> plan_of(const indicator::Bollinger& r) {
  // Checked ahead of the general period range, so a period of 0 or 1 gets this message, while 600
  // passes here and is refused by check_period.
  if (r.period < 2) return parameter("Bollinger bands need a period of at least 2 candles.");
  // NaN compares false with both limits and would slip through without the isfinite test. The step
  // of 0.1 is left to the node: 2.55 passes here and fails when the upper band is evaluated.
  if (!std::isfinite(r.deviations) || r.deviations < 0.1 || r.deviations > 10)
    return parameter("Standard deviations must be between 0.1 and 10.");
  VELMAR_TRY(Json period, check_period("The period", r.period));
  const Json deviations(r.deviations);
  // The middle line is the plain moving average node with the same period, so it takes no
  // deviations.
  return Plan{"Bollinger " + std::to_string(r.period) + ", " + support::format_plain(r.deviations),
              IndicatorPane::price,
              std::nullopt,
              {},
              {{"Upper", LineStyle::line, "official.bollinger_upper@1", {{"period", period}, {"deviations", deviations}}},
               {"Middle", LineStyle::line, "official.sma@1", {{"period", period}}},
               {"Lower", LineStyle::line, "official.bollinger_lower@1", {{"period", period}, {"deviations", deviations}}}}};
}

Result<Plan> plan_of(const indicator::Rsi& r) {
  VELMAR_TRY(Json period, check_period("The period", r.period));
  // The bounds fix the scale at 0 to 100 whatever the data, and the levels mark 30 and 70.
  return Plan{"RSI " + std::to_string(r.period), IndicatorPane::lower, std::pair{0.0, 100.0}, {30.0, 70.0},
              {{"RSI", LineStyle::line, "official.rsi@1", {{"period", period}}}}};
}

Result<Plan> plan_of(const indicator::Macd& r) {
  // The order of the two periods is judged before their ranges, so 30, 26, 0 reports the order and
  // not the signal period.
  if (r.fast >= r.slow) return parameter("The fast period must be shorter than the slow one.");
  VELMAR_TRY(Json fast, check_period("The fast period", r.fast));
  VELMAR_TRY(Json slow, check_period("The slow period", r.slow));
  VELMAR_TRY(Json signal, check_period("The signal period", r.signal));
  // Shared by the histogram and signal lines. The MACD line gets only fast and slow, because a
  // node refuses a parameter it doesn't know.
  const Params all{{"fast", fast}, {"slow", slow}, {"signal", signal}};
  return Plan{"MACD " + std::to_string(r.fast) + ", " + std::to_string(r.slow) + ", " + std::to_string(r.signal),
              IndicatorPane::lower,
              std::nullopt,
              {0.0},
              {{"Histogram", LineStyle::columns, "official.macd_histogram@1", all},
               {"MACD", LineStyle::line, "official.macd@1", {{"fast", fast}, {"slow", slow}}},
               {"Signal", LineStyle::line, "official.macd_signal@1", all}}};
}

// The chart's closes as a price series on a market that never names the real pair.
Series chart_series(std::span<const std::int64_t> open_times, std::span<const double> closes,
                    std::uint32_t interval_seconds, std::string_view quote) {
  // Only the blank test trims: " USDT " keeps its spaces as the currency. Text that isn't valid
  // UTF-8 doesn't count as blank and is passed on as it is.
  const bool blank = support::is_valid_utf8(quote) && support::trim_white_space(quote).empty();
  const std::string currency = blank ? "QUOTE" : std::string(quote);
  composition::MarketContext market{"MARKET", "Binance", currency, "UTC", "24/7", "continuous", interval_seconds};
  composition::Alignment alignment(std::move(market), std::vector<std::int64_t>(open_times.begin(), open_times.end()));
  return Series{composition::Unit::price(currency), std::move(alignment),
                composition::Observations(std::vector<double>(closes.begin(), closes.end())), 0};
}

}  // namespace

// The caller's wording opens the message, which lets MACD tell its three periods apart. Both
// limits are inclusive.
Result<Json> check_period(std::string_view what, std::uint32_t value) {
  if (value < 1 || value > kMaxIndicatorPeriod)
    return support::fail(support::CodedError::make_owned(
        "parameter", std::string(what) + " must be between 1 and " + std::to_string(kMaxIndicatorPeriod) + " candles."));
  return Json(value);
}

Result<composition::Observations> evaluate_indicator_node(const Series& series, const Registry& registry,
                                                          std::string_view kind, const Params& params) {
  // The port name "series" must match the input the node kind declares.
  composition::NodeInputs inputs;
  inputs.emplace("series", composition::NodeValue(series));
  composition::ParamValues values(params.begin(), params.end());
  VELMAR_TRY(composition::NodeValue output, composition::execute_definition(registry, kind, inputs, values));
  // Propagates the error if the output can't be taken as a series.
  VELMAR_TRY(Series line, std::move(output).into_series());
  // A member of a local isn't moved implicitly on return, so the explicit move avoids copying the
  // values.
  return std::move(line.values);
}

Result<IndicatorResult> indicator_result(const IndicatorRequest& request, const Registry& registry,
                                         const Series& series) {
  VELMAR_TRY(Plan plan, std::visit([](const auto& r) { return plan_of(r); }, request));
  // Takes the label and levels out of the plan; plan.lines stays intact for the loop below.
  IndicatorResult result{std::move(plan.label), plan.pane, plan.bounds, std::move(plan.levels), {}};
  result.lines.reserve(plan.lines.size());
  for (const LineSpec& line : plan.lines) {
    VELMAR_TRY(composition::Observations values, evaluate_indicator_node(series, registry, line.kind, line.params));
    result.lines.push_back({std::string(line.name), line.style, std::move(values)});
  }
  return result;
}

// Results gathered before a failure are dropped, not returned in part.
Result<std::vector<IndicatorResult>> compute_indicators(std::span<const IndicatorRequest> requests,
                                                        const Registry& registry, const Series& series) {
  std::vector<IndicatorResult> results;
  results.reserve(requests.size());
  for (const IndicatorRequest& request : requests) {
    VELMAR_TRY(IndicatorResult result, indicator_result(request, registry, series));
    results.push_back(std::move(result));
  }
  return results;
}

Result<std::vector<IndicatorResult>> chart_indicators(std::span<const std::int64_t> open_times,
                                                      std::span<const double> closes, std::uint32_t interval_seconds,
                                                      std::string_view quote,
                                                      std::span<const IndicatorRequest> requests) {
  // The request limit is tested first, so nine requests fail even on an empty chart.
  if (requests.size() > kMaxChartIndicators)
    return support::fail(support::CodedError::make_owned(
        "size_limit", "A chart shows at most " + std::to_string(kMaxChartIndicators) + " indicators."));
  if (open_times.size() != closes.size())
    return support::fail("time_alignment", "Every candle needs its open time and its close.");
  // Leaves before the series is built, so an interval of 0 is no error when there is nothing to
  // draw.
  if (closes.empty() || requests.empty()) return std::vector<IndicatorResult>{};
  const Series series = chart_series(open_times, closes, interval_seconds, quote);
  // Rejects bad times, values or market details once, before any node runs.
  VELMAR_CHECK(series.check());
  VELMAR_TRY(const Registry* registry, composition::official_registry());
  // The lines share kernels: a Bollinger request's three lines compute one mean and one deviation,
  // MACD's three lines the same two averages.
  composition::KernelReuse reuse;
  // Runs while the reuse object is still in scope; narrowing that scope would end the sharing
  // between lines.
  return compute_indicators(requests, *registry, series);
}

}  // namespace velmar::binance
