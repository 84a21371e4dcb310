#pragma once
// Element-wise maps over raw value arrays, and the mask of a map over two series, that GCC vectorises at -O2: its cost model there refuses
// loops of unknown length, so the positions run in blocks of fixed length, and the arrays are
// restrict-qualified. `f` must be a pure function of its values, without branches that skip work
// (a select between two computed values is fine).
//   map_values(in.data(), out.data(), n, [](double x) { return x > 0.0 ? x : 0.0; });
#include <cstddef>

#include "composition/observations.hpp"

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

// Positions where `a` or `b` is unknown become unknown in `out` (+0.0, mask 0); the others keep
// their value and are known. `out` has at most the length of each input.
void keep_where_both_known(const Observations& a, const Observations& b, Observations& out);

}  // namespace velmar::composition::internal
