/*
 * Evaluates the indicator operations: a switch on the operation picks a helper, which reads its
 * inputs by port id, checks its parameters, runs a numeric kernel and hands the observations to
 * finish_series. Errors are returned as Result values, and VELMAR_TRY passes them up, so the order
 * of the reads decides which error is reported first. Input series are borrowed from the
 * NodeInputs map and stay unchanged. Results start from result_template or widest_template, which
 * carry unit, alignment and warmup, and finish_series then applies the finiteness check and raises
 * the warmup.
 */
#include "composition/indicator_evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "composition/kernel_reuse.hpp"
#include "composition/param_readers.hpp"
#include "composition/series_kernels.hpp"

namespace velmar::composition {

namespace {

// A year of 365 days: 365 × 86,400 seconds. Daily intervals therefore give exactly 365 periods a
// year.
constexpr double kSecondsPerYear = 31'536'000.0;

// The kernels of one series and a period.
Observations period_kernel(Operation op, const Observations& values, std::size_t p) {
  // The default branch stands for falling, so the caller must pass one of the seven period
  // operations; another one would silently be computed as falling. For the exponential mean the
  // smoothing factor is 2 / (p + 1), which is 0.5 for a period of 3.
  switch (op) {
    case Operation::exponential_mean:
      return exponential_mean_values(values, p, 2.0 / (static_cast<double>(p) + 1.0));
    case Operation::weighted_mean:
      return weighted_mean_values(values, p);
    case Operation::hull_mean:
      return hull_mean_values(values, p);
    case Operation::triangular_mean:
      return triangular_mean_values(values, p);
    case Operation::lag:
      return lag_values(values, p);
    case Operation::rising:
      return run_direction_values(values, p, true);
    default:
      return run_direction_values(values, p, false);
  }
}

// The series is read before the period, so when both are missing the error names the series.
Result<NodeValue> period_operation(Operation op, const NodeInputs& inputs, const ParamValues& params) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  VELMAR_TRY(std::uint32_t p, period_param(params));
  // The Hull mean uses a weighted mean over half the period, and half of 1 is 0 in whole numbers.
  if (op == Operation::hull_mean && p < 2) return fail("parameter", "Hull needs a period of at least 2.");
  // Left empty, the unit makes finish_series keep that of the input. Rising and falling yield 0 or
  // 1 instead of prices, so they switch to the signal unit.
  std::optional<Unit> unit;
  if (op == Operation::rising || op == Operation::falling) unit = Unit::signal();
  // The operation is part of the key because the seven kernels share one family: without it, an
  // exponential and a weighted mean of period 3 over the same values would have equal keys.
  // Anything else that changes a kernel's result would have to join the key too.
  Observations values = reuse_kernel({KernelFamily::period, static_cast<std::uint32_t>(op), p}, series->values,
                                      [&] { return period_kernel(op, series->values, p); });
  return finish_series(result_template(*series), std::move(values), std::move(unit));
}

// Three parameters shape this kernel, more than the operation and period that the period key
// holds, so it runs directly instead of through reuse_kernel.
Result<NodeValue> kaufman_operation(const NodeInputs& inputs, const ParamValues& params) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  VELMAR_TRY(std::uint32_t n, period_param(params));
  VELMAR_TRY(std::uint32_t fast, integer_param(params, "fast"));
  VELMAR_TRY(std::uint32_t slow, integer_param(params, "slow"));
  return finish_series(result_template(*series), kaufman_mean_values(series->values, n, fast, slow), std::nullopt);
}

Result<NodeValue> scale_operation(const NodeInputs& inputs, const ParamValues& params) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  auto found = params.find("factor");
  // is_number must come before the get. Zero and negative factors pass; an infinite or NaN factor
  // is refused here as a parameter error, before it can reach the values and show up as an
  // overflow.
  if (found == params.end() || !found->second.is_number() || !std::isfinite(found->second.get<double>())) {
    return fail("parameter", "A finite factor is required.");
  }
  return finish_series(result_template(*series), scale_values(series->values, found->second.get<double>()),
                       std::nullopt);
}

Result<NodeValue> unary_operation(Operation op, const NodeInputs& inputs) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  if (op == Operation::abs) return finish_series(result_template(*series), abs_values(series->values), std::nullopt);
  if (op == Operation::log_return) {
    return finish_series(result_template(*series), log_return_values(series->values), Unit::ratio());
  }
  // What remains is annualize_volatility. Deviation grows with the square root of time, so the
  // factor is the root of the intervals in a year, and × 100 makes it a percentage. With daily
  // candles, 31,536,000 / 86,400 = 365 and the root is about 19.105, so 0.01 becomes about 19.105.
  double interval = static_cast<double>(series->alignment.market().interval_seconds);
  double root = std::sqrt(kSecondsPerYear / interval);
  // Works on a copy because the input is borrowed. The loop writes through the view into that copy
  // and leaves unknown slots alone.
  Observations annualized = series->values;
  auto v = annualized.values();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (annualized.is_known(i)) v[i] = v[i] * root * 100.0;
  }
  return finish_series(result_template(*series), std::move(annualized), Unit::ratio());
}

// The base of a result over several inputs: the first input, with the largest
// warmup.
Series widest_template(std::initializer_list<const Series*> inputs) {
  Series base = result_template(**inputs.begin());
  for (const Series* s : inputs) base.warmup = std::max(base.warmup, s->warmup);
  return base;
}

Result<NodeValue> binary_operation(Operation op, const NodeInputs& inputs) {
  VELMAR_TRY(const Series* left, series_input(inputs, "left"));
  VELMAR_TRY(const Series* right, series_input(inputs, "right"));
  // Left comes first, so an addition keeps the unit of the left input. The other three operations
  // replace it with a ratio.
  Series base = widest_template({left, right});
  switch (op) {
    case Operation::add:
      return finish_series(std::move(base), zip_add(left->values, right->values), std::nullopt);
    case Operation::divide:
      return finish_series(std::move(base), zip_divide(left->values, right->values), Unit::ratio());
    case Operation::percent_change:
      return finish_series(std::move(base), zip_percent_change(left->values, right->values), Unit::ratio());
    default:
      return finish_series(std::move(base), zip_balance(left->values, right->values), Unit::ratio());
  }
}

Result<NodeValue> range_position_operation(const NodeInputs& inputs) {
  VELMAR_TRY(const Series* value, series_input(inputs, "value"));
  VELMAR_TRY(const Series* low, series_input(inputs, "low"));
  VELMAR_TRY(const Series* high, series_input(inputs, "high"));
  // Value leads the template, so the result takes its alignment from value and the largest warmup
  // of the three.
  return finish_series(widest_template({value, low, high}),
                       range_position_values(value->values, low->values, high->values), Unit::ratio());
}

Result<NodeValue> window_operation(WindowStatistic statistic, const NodeInputs& inputs) {
  auto found = inputs.find("window");
  const Windows* window = found == inputs.end() ? nullptr : found->second.windows();
  // A missing port and a value of another shape give the same "shape" error, unlike series_input,
  // which tells them apart.
  if (window == nullptr) return fail("shape", "A trailing-window value is required.");
  const Observations& values = window->series.values;
  // The period comes from the Windows value and not from a parameter. The statistic is in the key
  // so that, for example, the maximum and minimum over the same windows are kept apart.
  Observations statistics =
      reuse_kernel({KernelFamily::window_statistic, static_cast<std::uint32_t>(statistic), window->period}, values,
                   [&] { return window_statistic_values(values, window->period, statistic); });
  return finish_series(result_template(window->series), std::move(statistics), std::nullopt);
}

}  // namespace

// Operations outside this group end in the default error, even window reductions such as
// window_mean. The window cases differ just in the statistic they pass on.
Result<NodeValue> execute_indicator_primitive(const Primitive& primitive, const NodeInputs& inputs,
                                              const ParamValues& params) {
  switch (Operation op = primitive.operation()) {
    case Operation::exponential_mean:
    case Operation::weighted_mean:
    case Operation::hull_mean:
    case Operation::triangular_mean:
    case Operation::lag:
    case Operation::rising:
    case Operation::falling:
      return period_operation(op, inputs, params);
    case Operation::kaufman_mean:
      return kaufman_operation(inputs, params);
    case Operation::scale:
      return scale_operation(inputs, params);
    case Operation::abs:
    case Operation::log_return:
    case Operation::annualize_volatility:
      return unary_operation(op, inputs);
    case Operation::add:
    case Operation::divide:
    case Operation::percent_change:
    case Operation::balance:
      return binary_operation(op, inputs);
    case Operation::range_position:
      return range_position_operation(inputs);
    case Operation::window_stdev:
      return window_operation(WindowStatistic::stdev, inputs);
    case Operation::window_max:
      return window_operation(WindowStatistic::max, inputs);
    case Operation::window_min:
      return window_operation(WindowStatistic::min, inputs);
    case Operation::window_linreg_end:
      return window_operation(WindowStatistic::linreg_end, inputs);
    case Operation::window_linreg_slope:
      return window_operation(WindowStatistic::linreg_slope, inputs);
    default:
      return fail("implementation_contract", "Unsupported primitive operation.");
  }
}

Result<NodeValue> finish_series(Series series, Observations values, std::optional<Unit> unit) {
  // Checked first, so a failing result changes nothing. Unknown slots are ignored: an unknown is a
  // valid outcome, a known infinity or NaN is not.
  if (!values.all_known_finite()) {
    return fail("numeric_overflow",
                "An indicator produced a value that is "
                "not finite. No result was kept.");
  }
  // Must run before the move below, which gives the observations away. An input warmup of 0 and
  // two leading unknowns give 2; an input warmup of 3 stays 3.
  series.warmup = std::max(series.warmup, values.leading_unknown());
  series.values = std::move(values);
  if (unit) series.unit = std::move(*unit);
  return NodeValue(std::move(series));
}

Series result_template(const Series& series) { return Series{series.unit, series.alignment, {}, series.warmup}; }

// The pointer refers into `inputs`, so the map must outlive its use.
Result<const Series*> series_input(const NodeInputs& inputs, std::string_view port) {
  auto found = inputs.find(port);
  if (found == inputs.end()) return fail("missing_input", port);
  if (const Series* series = found->second.series()) return series;
  return fail("shape", "A numeric series is required.");
}

Result<Series> indicator_series_input(const NodeInputs& inputs, std::string_view port) {
  VELMAR_TRY(const Series* series, series_input(inputs, port));
  return *series;
}

Result<std::uint32_t> integer_param(const ParamValues& params, std::string_view name) {
  auto found = params.find(name);
  if (found == params.end() || !found->second.is_number()) {
    // The message is put together at run time and the temporary string dies with this statement,
    // hence make_owned; the fixed messages elsewhere are literals.
    return fail(CodedError::make_owned("parameter", std::string(name) + " is required."));
  }
  double v = found->second.get<double>();
  // Accepts 3.0 and refuses 2.5, since truncation changes it. The range test must precede the
  // cast, because converting a double outside the range of the target type is undefined behaviour.
  if (!std::isfinite(v) || std::trunc(v) != v || v < 1 || v > 100'000) {
    return fail(CodedError::make_owned("parameter", std::string(name) + " must be an integer between 1 and 100,000."));
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace velmar::composition
