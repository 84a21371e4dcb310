#include "composition/base_operations.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "composition/indicator_evaluation.hpp"
#include "composition/internal/element_wise.hpp"
#include "composition/internal/lanes.hpp"
#include "composition/internal/rolling_mean.hpp"
#include "composition/kernel_reuse.hpp"
#include "composition/param_readers.hpp"
#include "composition/series_kernels.hpp"
#include "composition/timeframe.hpp"

namespace velmar::composition {

namespace {

enum class Reduction : std::uint8_t { first, last, mean };

Result<std::size_t> window_warmup(std::size_t warmup, std::size_t period) {
  if (warmup > std::numeric_limits<std::size_t>::max() - (period - 1)) {
    return fail("numeric_overflow", "Warmup exceeds the supported range.");
  }
  return warmup + (period - 1);
}

Result<Observations> checked_means(Observations out, NeumaierSum sum) {
  if (!std::isfinite(sum.sum) || !std::isfinite(sum.correction)) {
    return fail("numeric_overflow", "A rolling sum overflowed. No non-finite output was produced.");
  }
  return out;
}

// The window means over observations known from `start` on, with nothing counted: the windows are
// complete from position start + p - 1, and each later position removes the leaving observation
// before it adds the entering one. The sum is tested once, as in the counting walk below.
Result<Observations> known_window_means(const Observations& values, std::size_t p, std::size_t start) {
  std::size_t n = values.size();
  std::size_t complete = std::min(n, start + (p - 1));
  Observations out = Observations::for_overwrite_from(n, complete);
  const double* v = values.values().data();
  double* out_v = out.values().data();
  double divisor = static_cast<double>(p);
  NeumaierSum sum;
  std::size_t i = start;
  for (; i < complete; ++i) sum.add(v[i]);
  if (i < n) {
    sum.add(v[i]);
    out_v[i] = sum.total() / divisor;
    internal::rolling_means(v, out_v, i + 1, n, p, sum);
  }
  return checked_means(std::move(out), sum);
}

// One pass with a count of unknowns in the window and, for the mean, a compensated sum. A
// non-finite sum stays non-finite (adding finite or non-finite values to it never gives a finite
// one), so testing it once after the walk finds every position whose sum overflowed.
template <Reduction kReduction>
Result<Observations> reduce_windows(const Observations& values, std::size_t p) {
  std::size_t n = values.size();
  Observations out = Observations::for_overwrite(n);
  const double* v = values.values().data();
  const std::uint8_t* known = values.known().data();
  double* out_v = out.values().data();
  std::uint8_t* out_known = out.known().data();
  double divisor = static_cast<double>(p);
  NeumaierSum sum;
  std::size_t unknown = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= p) {
      unknown -= known[i - p] == 0;
      if constexpr (kReduction == Reduction::mean) {
        if (known[i - p]) sum.remove(v[i - p]);
      }
    }
    unknown += known[i] == 0;
    if constexpr (kReduction == Reduction::mean) {
      if (known[i]) sum.add(v[i]);
    }
    bool full = i + 1 >= p && unknown == 0;
    double reduced;
    if constexpr (kReduction == Reduction::first) {
      reduced = v[i + 1 - std::min(p, i + 1)];
    } else if constexpr (kReduction == Reduction::last) {
      reduced = v[i];
    } else {
      reduced = sum.total() / divisor;
    }
    out_v[i] = full ? reduced : 0.0;
    out_known[i] = full;
  }
  if constexpr (kReduction == Reduction::mean) return checked_means(std::move(out), sum);
  return out;
}

// The first (lag p - 1) or last (lag 0) observation of each window over observations known from
// `start` on: the windows are complete from position start + p - 1, and nothing is counted.
Observations shifted_windows(const Observations& values, std::size_t p, std::size_t start, std::size_t lag) {
  std::size_t n = values.size();
  std::size_t complete = std::min(n, start + (p - 1));
  Observations out = Observations::for_overwrite_from(n, complete);
  auto v = values.values();
  if (complete < n) std::copy(v.begin() + (complete - lag), v.end() - lag, out.values().begin() + complete);
  if (values.all_known_finite()) out.vouch_all_known_finite();
  return out;
}

Result<Observations> reduce_windows(const Observations& values, std::size_t p, Reduction reduction) {
  if (auto start = values.known_from()) {
    if (reduction == Reduction::mean) return known_window_means(values, p, *start);
    return shifted_windows(values, p, *start, reduction == Reduction::first ? p - 1 : 0);
  }
  switch (reduction) {
    case Reduction::first:
      return reduce_windows<Reduction::first>(values, p);
    case Reduction::last:
      return reduce_windows<Reduction::last>(values, p);
    default:
      return reduce_windows<Reduction::mean>(values, p);
  }
}

Result<NodeValue> window_reduction(Reduction reduction, const NodeInputs& inputs) {
  auto found = inputs.find("window");
  if (found == inputs.end()) return fail("missing_input", "window");
  const Windows* window = found->second.windows();
  if (window == nullptr) return fail("shape", "A trailing-window value is required.");
  const Observations& input = window->series.values;
  auto reduce = [&] { return reduce_windows(input, window->period, reduction); };
  VELMAR_TRY(Observations values, reduction == Reduction::mean
                                      ? reuse_kernel({KernelFamily::window_mean, 0, window->period}, input, reduce)
                                      : reduce());
  VELMAR_TRY(std::size_t warmup, window_warmup(window->series.warmup, window->period));
  Series result = result_template(window->series);
  result.values = std::move(values);
  result.warmup = warmup;
  return NodeValue(std::move(result));
}

Result<NodeValue> window_operation(const NodeInputs& inputs, const ParamValues& params) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  VELMAR_TRY(std::uint32_t period, period_param(params));
  return NodeValue(Windows{*series, period});
}

Result<NodeValue> subtract_operation(const NodeInputs& inputs) {
  VELMAR_TRY(const Series* left, series_input(inputs, "left"));
  VELMAR_TRY(const Series* right, series_input(inputs, "right"));
  std::size_t n = std::min(left->values.size(), right->values.size());
  Observations values = Observations::for_overwrite(n);
  internal::map_values(left->values.values().data(), right->values.values().data(), values.values().data(), n,
                       [](double a, double b) { return a - b; });
  internal::keep_where_both_known(left->values, right->values, values);
  Series result = result_template(*left);
  result.values = std::move(values);
  result.warmup = std::max(left->warmup, right->warmup);
  return NodeValue(std::move(result));
}

Result<NodeValue> part_operation(Operation op, const NodeInputs& inputs) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  const Observations& in = series->values;
  Observations parts = Observations::for_overwrite(in.size());
  // max(0, x) is x when x > 0, else +0; unknown positions hold 0 and stay 0.
  double sign = op == Operation::positive_part ? 1.0 : -1.0;
  internal::map_values(in.values().data(), parts.values().data(), in.size(), [sign](double v) {
    double x = sign * v;
    return x > 0.0 ? x : 0.0;
  });
  std::memcpy(parts.known().data(), in.known().data(), in.size());
  if (in.all_known_finite()) parts.vouch_all_known_finite();
  Series result = result_template(*series);
  result.values = std::move(parts);
  return NodeValue(std::move(result));
}

Result<NodeValue> wilder_operation(const NodeInputs& inputs, const ParamValues& params) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  VELMAR_TRY(std::uint32_t p, period_param(params));
  VELMAR_TRY(Observations values, wilder_mean_values(series->values, p));
  VELMAR_TRY(std::size_t warmup, window_warmup(series->warmup, p));
  Series result = result_template(*series);
  result.values = std::move(values);
  result.warmup = warmup;
  return NodeValue(std::move(result));
}

// The RSI of every position, known or not: 100·(g/m) / ((l/m) + (g/m)) with m = max(g, l), and
// 50 where m is 0. The larger of the two divided by m is exactly 1, so only the smaller is divided
// by m, giving q, and then 100 or 100·q by q + 1 (the same sum as l/m + g/m). Returns whether any
// gain or loss is negative.
bool rsi_values(const double* gain, const double* loss, double* out, std::size_t n) {
  return internal::with_widest_lanes([&](auto lanes) {
    using V = typename decltype(lanes)::type;
    constexpr std::size_t width = internal::lane_count<V>;
    V zero{};
    V one = internal::splat<V>(1.0);
    V hundred = internal::splat<V>(100.0);
    V fifty = internal::splat<V>(50.0);
    internal::MaskOf<V> negative{};
    auto rsi = [&](const double* g_at, const double* l_at, double* out_at) {
      V g = internal::load<V>(g_at);
      V l = internal::load<V>(l_at);
      internal::MaskOf<V> gain_larger = ~(g < l);  // std::max(g, l) is g
      V m = internal::select(gain_larger, g, l);
      V q = internal::select(gain_larger, l, g) / m;
      V r = internal::select(gain_larger, hundred, hundred * q) / (q + one);
      r = internal::select(m == zero, fifty, r);
      negative |= (g < zero) | (l < zero);
      std::memcpy(out_at, &r, sizeof r);
    };
    std::size_t i = 0;
    for (; i + width <= n; i += width) rsi(gain + i, loss + i, out + i);
    if (i < n) {
      // The last positions, padded with zeros (which are neither negative nor kept).
      double g[width] = {};
      double l[width] = {};
      double r[width];
      std::copy(gain + i, gain + n, g);
      std::copy(loss + i, loss + n, l);
      rsi(g, l, r);
      std::copy(r, r + (n - i), out + i);
    }
    bool any_negative = false;
    for (std::size_t k = 0; k < width; ++k) any_negative |= negative[k] != 0;
    return any_negative;
  });
}

bool negative_where_both_known(const Observations& gain, const Observations& loss) {
  for (std::size_t i = 0; i < std::min(gain.size(), loss.size()); ++i) {
    if (gain.is_known(i) && loss.is_known(i) && (gain.values()[i] < 0.0 || loss.values()[i] < 0.0)) return true;
  }
  return false;
}

// RSI from the smoothed gains and losses; unknown unless both are known. A negative pair of known
// averages fails the whole operation.
Result<NodeValue> rsi_operation(const NodeInputs& inputs) {
  VELMAR_TRY(const Series* gain, series_input(inputs, "gain"));
  VELMAR_TRY(const Series* loss, series_input(inputs, "loss"));
  std::size_t n = std::min(gain->values.size(), loss->values.size());
  Observations values = Observations::for_overwrite(n);
  if (rsi_values(gain->values.values().data(), loss->values.values().data(), values.values().data(), n) &&
      negative_where_both_known(gain->values, loss->values)) {
    return fail("parameter", "RSI requires nonnegative smoothed gains and losses.");
  }
  internal::keep_where_both_known(gain->values, loss->values, values);
  // Finite, nonnegative averages give ratios between 0 and 100.
  if (gain->values.all_known_finite() && loss->values.all_known_finite()) values.vouch_all_known_finite();
  return NodeValue(Series{Unit::ratio(), gain->alignment, std::move(values), std::max(gain->warmup, loss->warmup)});
}

Result<NodeValue> resample_operation(const NodeInputs& inputs, const ParamValues& params) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  VELMAR_TRY(std::uint32_t seconds, timeframe_param(params));
  VELMAR_TRY(ResamplePlan plan, plan_resample(series->alignment, seconds));
  Observations values = Observations::unknown(plan.source_indexes.size());
  for (std::size_t i = 0; i < plan.source_indexes.size(); ++i) {
    if (auto v = series->values.at(plan.source_indexes[i])) values.set(i, *v);
  }
  std::size_t warmup = values.leading_unknown();
  return NodeValue(Series{series->unit, std::move(plan.alignment), std::move(values), warmup});
}

}  // namespace

namespace {

// The Wilder means over observations known from `start` on: one seed of p values, then
// a·r + v/p at every later position, with the divisions of each block done in vector lanes (they
// do not wait for the chain, so they overlap the previous block's). A non-finite mean stays
// non-finite (r is 0 or positive and the terms are finite), so one test after the walk finds any
// overflow.
Result<Observations> known_wilder_means(const Observations& values, std::size_t p, std::size_t start) {
  std::size_t n = values.size();
  double divisor = static_cast<double>(p);
  double r = (divisor - 1.0) / divisor;
  std::size_t seeded = std::min(n, start + (p - 1));
  Observations out = Observations::for_overwrite_from(n, seeded);
  const double* v = values.values().data();
  double* out_v = out.values().data();
  if (seeded == n) return out;
  NeumaierSum seed;
  for (std::size_t i = start; i <= seeded; ++i) seed.add(v[i] / divisor);
  double a = seed.total();
  out_v[seeded] = a;
  a = internal::with_widest_lanes([&](auto lanes) {
    using V = typename decltype(lanes)::type;
    constexpr std::size_t width = internal::lane_count<V>;
    constexpr std::size_t block = 2 * width;
    V d = internal::splat<V>(divisor);
    double m = a;
    std::size_t i = seeded + 1;
    for (; i + block <= n; i += block) {
      double terms[block];
      for (std::size_t k = 0; k < block; k += width) {
        V term = internal::load<V>(v + i + k) / d;
        std::memcpy(terms + k, &term, sizeof term);
      }
      for (std::size_t k = 0; k < block; ++k) out_v[i + k] = m = m * r + terms[k];
    }
    for (; i < n; ++i) out_v[i] = m = m * r + v[i] / divisor;
    return m;
  });
  if (!std::isfinite(a)) return fail("numeric_overflow", "Wilder smoothing overflowed.");
  return out;
}

}  // namespace

Result<Observations> wilder_mean_values(const Observations& values, std::size_t p) {
  if (auto start = values.known_from()) return known_wilder_means(values, p, *start);
  double divisor = static_cast<double>(p);
  double r = (divisor - 1.0) / divisor;
  Observations out = Observations::for_overwrite(values.size());
  const double* v = values.values().data();
  const std::uint8_t* known = values.known().data();
  double* out_v = out.values().data();
  std::uint8_t* out_known = out.known().data();
  NeumaierSum seed;
  std::size_t count = 0;
  bool seeded = false;
  double a = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    out_v[i] = 0.0;
    out_known[i] = 0;
    if (!known[i]) {
      seeded = false;
      count = 0;
      seed = {};
      continue;
    }
    if (seeded) {
      a = a * r + v[i] / divisor;
    } else {
      seed.add(v[i] / divisor);
      if (++count < p) continue;
      a = seed.total();
      seeded = true;
    }
    if (!std::isfinite(a)) return fail("numeric_overflow", "Wilder smoothing overflowed.");
    out_v[i] = a;
    out_known[i] = 1;
  }
  return out;
}

Result<NodeValue> execute_base_operation(Operation op, const NodeInputs& inputs, const ParamValues& params) {
  switch (op) {
    case Operation::window:
      return window_operation(inputs, params);
    case Operation::window_first:
      return window_reduction(Reduction::first, inputs);
    case Operation::window_last:
      return window_reduction(Reduction::last, inputs);
    case Operation::window_mean:
      return window_reduction(Reduction::mean, inputs);
    case Operation::subtract:
      return subtract_operation(inputs);
    case Operation::positive_part:
    case Operation::negative_magnitude:
      return part_operation(op, inputs);
    case Operation::wilder_mean:
      return wilder_operation(inputs, params);
    case Operation::rsi_from_averages:
      return rsi_operation(inputs);
    case Operation::resample:
      return resample_operation(inputs, params);
    default:
      return fail("implementation_contract", "Unsupported primitive operation.");
  }
}

}  // namespace velmar::composition
