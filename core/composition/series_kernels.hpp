#pragma once
// Kernels over observation lists: lists in, a fresh list of the same length out
// (the shorter input's length for two lists); none fails. Unknown inputs give
// unknown outputs.
//   Observations ema = exponential_mean_values(closes, 14, 2.0 / 15.0);
//   Observations sd = window_statistic_values(closes, 20,
//   WindowStatistic::stdev);
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "composition/observations.hpp"

namespace velmar::composition {

// Neumaier's compensated sum: a running sum and a correction; the total is
// their sum.
struct NeumaierSum {
  double sum = 0.0;
  double correction = 0.0;

  void add(double x) {
    double t = sum + x;
    correction += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
  }
  void remove(double x) { add(-x); }
  [[nodiscard]] double total() const { return sum + correction; }
};

// Applies `op(a, b, out)` where both are known, over the shorter length; `op` returns false for
// an unknown result. `op` also runs on the 0.0 of unknown positions, whose result is dropped, so
// the loop has no branch on the masks.
template <class Op>
[[nodiscard]] Observations zip_with(const Observations& a, const Observations& b, Op op) {
  std::size_t n = std::min(a.size(), b.size());
  Observations out = Observations::unknown(n);
  const double* av = a.values().data();
  const double* bv = b.values().data();
  const std::uint8_t* ak = a.known().data();
  const std::uint8_t* bk = b.known().data();
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  for (std::size_t i = 0; i < n; ++i) {
    double r = 0.0;
    bool known = op(av[i], bv[i], r) & (ak[i] != 0) & (bk[i] != 0);
    out_v[i] = known ? r : 0.0;
    out_k[i] = known;
  }
  return out;
}

// The numbers of positions [first, last) when all are known; none when one is
// unknown or the slice is empty.
[[nodiscard]] std::optional<std::span<const double>> collect_known_window(const Observations& values, std::size_t first,
                                                                          std::size_t last);

// Mean of the p latest observations, one pass with a running compensated sum.
[[nodiscard]] Observations trailing_mean_values(const Observations& values, std::size_t p);
// Σ k·x_k / (p(p+1)/2) over each full known window, newest weight p.
[[nodiscard]] Observations weighted_mean_values(const Observations& values, std::size_t p);
// Seeded by the mean of p consecutive known values, then m += (x - m)·factor;
// restarts after an unknown.
[[nodiscard]] Observations exponential_mean_values(const Observations& values, std::size_t p, double factor);
// 2·WMA(⌊p/2⌋) - WMA(p), smoothed by a WMA over ⌊√p⌋; p at least 2.
[[nodiscard]] Observations hull_mean_values(const Observations& values, std::size_t p);
// Trailing mean over p - ⌊p/2⌋, then over ⌊p/2⌋ + 1.
[[nodiscard]] Observations triangular_mean_values(const Observations& values, std::size_t p);
// Kaufman's adaptive mean over an efficiency window of n changes.
[[nodiscard]] Observations kaufman_mean_values(const Observations& values, std::size_t n, std::size_t fast,
                                               std::size_t slow);

// The observation p positions earlier.
[[nodiscard]] Observations lag_values(const Observations& values, std::size_t p);
[[nodiscard]] Observations scale_values(const Observations& values, double factor);
[[nodiscard]] Observations abs_values(const Observations& values);
// ln(x(t) / x(t-1)) for two known positive neighbours.
[[nodiscard]] Observations log_return_values(const Observations& values);
// 1 when each of the p steps ending at t rises (or falls) strictly, 0
// otherwise.
[[nodiscard]] Observations run_direction_values(const Observations& values, std::size_t p, bool rising);
// (value - low) / (high - low), 0.5 for a flat range; walks the length of
// `value`.
[[nodiscard]] Observations range_position_values(const Observations& value, const Observations& low,
                                                 const Observations& high);

enum class WindowStatistic : std::uint8_t { stdev, max, min, linreg_end, linreg_slope };
// One statistic of each full known window of p observations.
[[nodiscard]] Observations window_statistic_values(const Observations& values, std::size_t p,
                                                   WindowStatistic statistic);

// Element-wise over two lists, known where both are known.
[[nodiscard]] Observations zip_add(const Observations& a, const Observations& b);
// a / b, unknown where b is ±0.
[[nodiscard]] Observations zip_divide(const Observations& a, const Observations& b);
// (a / b - 1) × 100, unknown where b is ±0.
[[nodiscard]] Observations zip_percent_change(const Observations& a, const Observations& b);
// (a - b) × 100 / (a + b); 0 when both are 0, unknown for opposite non-zero
// values.
[[nodiscard]] Observations zip_balance(const Observations& a, const Observations& b);
// 2a - b.
[[nodiscard]] Observations zip_hull_difference(const Observations& a, const Observations& b);

}  // namespace velmar::composition
