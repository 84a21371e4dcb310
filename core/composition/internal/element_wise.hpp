#pragma once
// Element-wise maps over raw value arrays that GCC vectorises at -O2: its cost model there refuses
// loops of unknown length, so the positions run in blocks of fixed length, and the arrays are
// restrict-qualified. `f` must be a pure function of its values, without branches that skip work
// (a select between two computed values is fine).
//   map_values(in.data(), out.data(), n, [](double x) { return x > 0.0 ? x : 0.0; });
#include <cstddef>

namespace velmar::composition::internal {

inline constexpr std::size_t kElementBlock = 8;

// out[i] = f(a[i]) for i below n.
template <class F>
void map_values(const double* __restrict a, double* __restrict out, std::size_t n, F f) {
  std::size_t i = 0;
  for (; i + kElementBlock <= n; i += kElementBlock) {
    for (std::size_t k = 0; k < kElementBlock; ++k) out[i + k] = f(a[i + k]);
  }
  for (; i < n; ++i) out[i] = f(a[i]);
}

// out[i] = f(a[i], b[i]) for i below n.
template <class F>
void map_values(const double* __restrict a, const double* __restrict b, double* __restrict out, std::size_t n, F f) {
  std::size_t i = 0;
  for (; i + kElementBlock <= n; i += kElementBlock) {
    for (std::size_t k = 0; k < kElementBlock; ++k) out[i + k] = f(a[i + k], b[i + k]);
  }
  for (; i < n; ++i) out[i] = f(a[i], b[i]);
}

}  // namespace velmar::composition::internal
