/*
 * Computes one candle operation, chosen by a CandleOp and its parameters, and groups candles into
 * a longer interval. execute_candle_op fetches the candles, candle_values picks the kernel, and
 * finish_series turns the values and optional unit into the returned series. Operations with
 * parameters of their own have a case or helper in candle_values; the rest fall through to
 * period_op, which takes a single `period`. The first missing input or bad parameter ends the call
 * with its error. Nothing is kept between calls. Resampling is a separate path that shares only
 * the candle types.
 */
#include "composition/candle_evaluation.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "composition/candle_kernels.hpp"
#include "composition/candle_trend_kernels.hpp"
#include "composition/indicator_evaluation.hpp"
#include "composition/series_kernels.hpp"
#include "composition/timeframe.hpp"

namespace velmar::composition {

namespace {

// The values of one candle operation and the unit that replaces the candles' own, if any.
struct CandleResult {
  Observations values;
  std::optional<Unit> unit;
};

// An empty unit leaves the result in the candles' own price unit, as suits bands and averages. The
// other two helpers replace it.
CandleResult kept(Observations values) { return {std::move(values), std::nullopt}; }
CandleResult ratio(Observations values) { return {std::move(values), Unit::ratio()}; }
CandleResult quantity(Observations values) { return {std::move(values), Unit::quantity()}; }

// Tells an absent input ("missing_input") from one holding another kind of value, such as a series
// ("shape"). The returned pointer is not owned, so the inputs must stay alive while it is used.
Result<const Candles*> candles_input(const NodeInputs& inputs) {
  auto found = inputs.find("candles");
  if (found == inputs.end()) return fail("missing_input", "candles");
  if (const Candles* candles = found->second.candles()) return candles;
  return fail("shape", "Candles are required. Connect a Candles node.");
}

Result<Observations> field_values(const Candles& c, const ParamValues& params) {
  auto found = params.find("field");
  // An absent or non-string field silently reads the close; only an unknown string reaches the
  // failure below.
  std::string field = found != params.end() && found->second.is_string() ? found->second.get<std::string>() : "close";
  if (field == "open") return c.open;
  if (field == "high") return c.high;
  if (field == "low") return c.low;
  if (field == "close") return c.close;
  if (field == "hl2") return median_price_values(c);
  if (field == "hlc3") return typical_price_values(c);
  if (field == "ohlc4") return average_price_values(c);
  return fail("parameter", "Unsupported candle field.");
}

// atr × 100 / close, unknown where the close is 0.
Observations percent_of_close(const Observations& values, const Observations& close) {
  // Scales before dividing: an ATR of 2 at a close of 100 gives 200 / 100 = 2.
  return zip_divide(map_known(values, [](double v) { return v * 100; }), close);
}

Result<Observations> stochastic_k(const Candles& c, const ParamValues& params) {
  VELMAR_TRY(std::uint32_t p, integer_param(params, "period"));
  VELMAR_TRY(std::uint32_t smoothing, integer_param(params, "k_smoothing"));
  // A `k_smoothing` of 1 leaves the raw percentages as they are; a larger one delays the first
  // known value by `k_smoothing` - 1 candles.
  return trailing_mean_values(stochastic_percent_values(c, p), smoothing);
}

// `sign` is 1 for the upper band and -1 for the lower. With an EMA of 100, an ATR of 2 and a
// multiplier of 2 the bands are 104 and 96.
Result<CandleResult> keltner(const Candles& c, const ParamValues& params, double sign) {
  VELMAR_TRY(std::uint32_t p, integer_param(params, "period"));
  // The smoothing factor is 2 / (p + 1), so a period of 1 gives 1 and the EMA equals the close.
  Observations ema = exponential_mean_values(c.close, p, 2.0 / (p + 1.0));
  VELMAR_TRY(double multiplier, finite_number_param(params, "multiplier"));
  VELMAR_TRY(std::uint32_t atr_period, integer_param(params, "atr_period"));
  return kept(keltner_band_values(ema, atr_values(c, atr_period), sign, multiplier));
}

// Serves both the line and the up signal, so the two operations agree for the same parameters.
Result<SupertrendValues> supertrend(const Candles& c, const ParamValues& params) {
  VELMAR_TRY(std::uint32_t p, integer_param(params, "atr_period"));
  VELMAR_TRY(double factor, finite_number_param(params, "factor"));
  return supertrend_values(c, p, factor);
}

// Parameters are read in the order start, increment, maximum, and the first bad one names the
// error.
Result<CandleResult> parabolic_sar(const Candles& c, const ParamValues& params) {
  VELMAR_TRY(double start, finite_number_param(params, "start"));
  VELMAR_TRY(double increment, finite_number_param(params, "increment"));
  VELMAR_TRY(double maximum, finite_number_param(params, "maximum"));
  return kept(parabolic_sar_values(c, start, increment, maximum));
}

Result<CandleResult> ichimoku_span_a(const Candles& c, const ParamValues& params) {
  VELMAR_TRY(std::uint32_t conversion, integer_param(params, "conversion"));
  VELMAR_TRY(std::uint32_t base, integer_param(params, "base"));
  VELMAR_TRY(std::uint32_t displacement, integer_param(params, "displacement"));
  Observations middle = zip_known(channel_midpoint_values(c, conversion), channel_midpoint_values(c, base),
                                  [](double a, double b) { return (a + b) * 0.5; });
  // The current candle counts as the first of the displacement, so 26 shifts by 25 and 1 shifts
  // nothing. The subtraction is unsigned and relies on integer_param refusing 0.
  return kept(shift_forward_values(middle, displacement - 1));
}

Result<CandleResult> ichimoku_span_b(const Candles& c, const ParamValues& params) {
  VELMAR_TRY(std::uint32_t p, integer_param(params, "period"));
  VELMAR_TRY(std::uint32_t displacement, integer_param(params, "displacement"));
  return kept(shift_forward_values(channel_midpoint_values(c, p), displacement - 1));
}

Result<CandleResult> awesome(const Candles& c, const ParamValues& params) {
  VELMAR_TRY(std::uint32_t fast, integer_param(params, "fast"));
  VELMAR_TRY(std::uint32_t slow, integer_param(params, "slow"));
  // Computed once for both means. The difference stays unknown until the longer window is full:
  // medians 1, 2, 3 with fast 1 and slow 3 first give 3 - 2 = 1.
  Observations median = median_price_values(c);
  return kept(zip_known(trailing_mean_values(median, fast), trailing_mean_values(median, slow),
                        [](double a, double b) { return a - b; }));
}

// The operations that read one `period`.
Result<CandleResult> period_op(CandleOp op, const Candles& c, std::uint32_t p) {
  switch (op) {
    case CandleOp::atr:
      return kept(atr_values(c, p));
    case CandleOp::natr:
      return ratio(percent_of_close(atr_values(c, p), c.close));
    case CandleOp::williams_r:
      // Moves the 0 to 100 scale to -100 to 0: a close of 18 in a range of 10 to 20 is 80, hence
      // -20.
      return ratio(map_known(stochastic_percent_values(c, p), [](double f) { return f - 100; }));
    case CandleOp::cci:
      return ratio(cci_values(typical_price_values(c), p));
    case CandleOp::plus_di:
      // The second period smooths the ADX, which is not read here, so `period` is passed twice.
      return ratio(directional_values(c, p, p).plus_di);
    case CandleOp::minus_di:
      return ratio(directional_values(c, p, p).minus_di);
    case CandleOp::donchian_upper:
      return kept(window_max_values(c.high, p));
    case CandleOp::donchian_lower:
      return kept(window_min_values(c.low, p));
    // These three share one formula and differ only in the period they are given.
    case CandleOp::donchian_middle:
    case CandleOp::ichimoku_conversion:
    case CandleOp::ichimoku_base:
      return kept(channel_midpoint_values(c, p));
    case CandleOp::mfi:
      return ratio(mfi_values(c, p));
    case CandleOp::vwma:
      // Sum of close × volume over sum of volume: 10 at volume 1 and 20 at volume 3 give 70 / 4 =
      // 17.5.
      return kept(window_sum_ratio_values(close_volume_values(c), c.volume, p));
    case CandleOp::cmf:
      return ratio(window_sum_ratio_values(money_flow_volume_values(c), c.volume, p));
    // Reached only after `period` has been read, so an unsupported operation without a valid
    // period reports the parameter error instead.
    default:
      return fail("implementation_contract", "Unsupported primitive operation.");
  }
}

Result<CandleResult> candle_values(CandleOp op, const Candles& c, const ParamValues& params) {
  switch (op) {
    case CandleOp::field: {
      VELMAR_TRY(Observations values, field_values(c, params));
      return kept(std::move(values));
    }
    case CandleOp::volume:
      return quantity(c.volume);
    case CandleOp::true_range:
      return kept(true_range_values(c, true));
    case CandleOp::stochastic_k: {
      VELMAR_TRY(Observations k, stochastic_k(c, params));
      return ratio(std::move(k));
    }
    case CandleOp::stochastic_d: {
      VELMAR_TRY(Observations k, stochastic_k(c, params));
      VELMAR_TRY(std::uint32_t d, integer_param(params, "d_period"));
      return ratio(trailing_mean_values(k, d));
    }
    case CandleOp::adx: {
      VELMAR_TRY(std::uint32_t p, integer_param(params, "period"));
      VELMAR_TRY(std::uint32_t q, integer_param(params, "adx_period"));
      return ratio(directional_values(c, p, q).adx);
    }
    case CandleOp::keltner_upper:
      return keltner(c, params, 1);
    case CandleOp::keltner_lower:
      return keltner(c, params, -1);
    case CandleOp::supertrend: {
      VELMAR_TRY(SupertrendValues trend, supertrend(c, params));
      return kept(std::move(trend.line));
    }
    case CandleOp::supertrend_up: {
      VELMAR_TRY(SupertrendValues trend, supertrend(c, params));
      // A negative direction means an uptrend. Unknown directions stay unknown instead of becoming
      // 0.
      return CandleResult{map_known(trend.direction, [](double d) { return d < 0 ? 1.0 : 0.0; }), Unit::signal()};
    }
    case CandleOp::parabolic_sar:
      return parabolic_sar(c, params);
    case CandleOp::ichimoku_span_a:
      return ichimoku_span_a(c, params);
    case CandleOp::ichimoku_span_b:
      return ichimoku_span_b(c, params);
    case CandleOp::obv:
      return quantity(obv_values(c));
    case CandleOp::vwap:
      // The timestamps are needed because the running totals restart on each UTC day.
      return kept(daily_vwap_values(typical_price_values(c), c.volume, c.alignment.timestamps()));
    case CandleOp::ad_line:
      return quantity(ad_line_values(c));
    case CandleOp::awesome:
      return awesome(c, params);
    default: {
      VELMAR_TRY(std::uint32_t p, integer_param(params, "period"));
      return period_op(op, c, p);
    }
  }
}

// The candle summarising candles first..last, or none when one of them is missing.
std::optional<CandleValues> collect_group_candles(const Candles& candles, std::size_t first, std::size_t last) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  // The extremes start at the opposite ends of the finite range so that the first candle replaces
  // both. Volume starts at -0.0 because adding it changes no value, not even the sign of a zero.
  CandleValues group{0, -kLargest, kLargest, 0, -0.0};
  for (std::size_t i = first; i <= last; ++i) {
    auto c = candle_at(candles, i);
    if (!c) return std::nullopt;
    if (i == first) group.open = c->open;
    group.high = std::max(group.high, c->high);
    group.low = std::min(group.low, c->low);
    group.close = c->close;
    group.volume += c->volume;
  }
  return group;
}

}  // namespace

// Absent, non-numeric and non-finite values all give the same error. A string such as "0.02" is
// not converted.
Result<double> finite_number_param(const ParamValues& params, std::string_view name) {
  auto found = params.find(name);
  if (found != params.end() && found->second.is_number()) {
    double value = found->second.get<double>();
    if (std::isfinite(value)) return value;
  }
  return fail(CodedError::make_owned("parameter", std::string(name) + " requires a finite number."));
}

Result<NodeValue> execute_candle_op(CandleOp op, const NodeInputs& inputs, const ParamValues& params) {
  VELMAR_TRY(const Candles* candles, candles_input(inputs));
  VELMAR_TRY(CandleResult result, candle_values(op, *candles, params));
  return finish_series(candles->closes(), std::move(result.values), std::move(result.unit));
}

Result<Candles> resample_candles(const Candles& candles, std::uint32_t target) {
  // Must come before the division below: a target shorter than the candles' interval, such as
  // 1,800 for hourly candles, fails here instead of giving a group size of 0.
  VELMAR_TRY(ResamplePlan plan, plan_resample(candles.alignment, target));
  std::size_t m = target / candles.alignment.market().interval_seconds;
  Candles out{candles.unit, std::move(plan.alignment), {}, {}, {}, {}, {}, 0};
  // Each index is the last source candle of a group. For m = 24 and last = 42 the group is 19 to
  // 42.
  for (std::size_t last : plan.source_indexes) {
    std::optional<CandleValues> group;
    // Without this check the unsigned start would wrap when the group begins before the first
    // candle. Such a group stays unknown.
    if (last + 1 >= m) group = collect_group_candles(candles, last + 1 - m, last);
    // All five lists grow together, so an unknown group is unknown in each of them and their
    // lengths match the alignment.
    out.open.push_back(group ? std::optional(group->open) : std::nullopt);
    out.high.push_back(group ? std::optional(group->high) : std::nullopt);
    out.low.push_back(group ? std::optional(group->low) : std::nullopt);
    out.close.push_back(group ? std::optional(group->close) : std::nullopt);
    out.volume.push_back(group ? std::optional(group->volume) : std::nullopt);
  }
  // Counted afresh in target candles, not scaled from the source's warm-up. The close can stand
  // for all lists because they are unknown together.
  out.warmup = out.close.leading_unknown();
  return out;
}

}  // namespace velmar::composition
