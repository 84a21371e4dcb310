#pragma once
// Trailing windows whose positions are all known, visited one at a time or in groups of consecutive
// windows computed side by side. A kernel is written once against a group type; each window keeps
// its own order of operations whatever group computes it, and whatever the width of its vectors.
//   Observations sums = per_full_window<4>(n, p, known, [&](auto group, std::size_t first) {
//     typename decltype(group)::Results r;  ...  return r;
//   });
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "composition/internal/lanes.hpp"
#include "composition/observations.hpp"

namespace velmar::composition::internal {

// A value per window of a group; every window is known unless marked.
template <class V, std::size_t K>
struct GroupResults {
  std::array<V, K> value{};
  // Bit w set: window w has no value.
  std::uint32_t unknown = 0;

  void set(std::size_t window, double v) { value[window / lane_count<V>][window % lane_count<V>] = v; }
  void set_unknown(std::size_t window) { unknown |= 1U << window; }
};

// Lane i of a list of vectors, counting across them.
template <class V, std::size_t K>
[[nodiscard]] double lane(const std::array<V, K>& vectors, std::size_t i) {
  return vectors[i / lane_count<V>][i % lane_count<V>];
}

// The K·lanes windows that start at first, first + 1, ...: lane l of vector j is window
// j·lanes + l.
template <class V, std::size_t K>
struct Consecutive {
  using Vector = V;
  using Results = GroupResults<V, K>;
  static constexpr std::size_t vectors = K;
  static constexpr std::size_t windows = K * lane_count<V>;
  // Element k of the windows of vector j, where `p` points at element k of the first window.
  static V at(const double* p, std::size_t j) { return load<V>(p + lane_count<V> * j); }
};

// One window, in every lane of one vector.
template <class V>
struct Single {
  using Vector = V;
  using Results = GroupResults<V, 1>;
  static constexpr std::size_t vectors = 1;
  static constexpr std::size_t windows = 1;
  static V at(const double* p, std::size_t) { return splat<V>(*p); }
};

// f(t) for each t whose window of `width` positions ending at t is all known (`known(i)`), in order.
template <class Known, class F>
void for_each_full_window(std::size_t n, std::size_t width, Known known, F f) {
  if (width == 0) return;
  std::size_t run = 0;
  for (std::size_t t = 0; t < n; ++t) {
    run = known(t) ? run + 1 : 0;
    if (run >= width) f(t);
  }
}

// per_full_window with vectors of type V: runs of full windows go to Consecutive<V, K>, the others
// to Single<V>.
template <class V, std::size_t K, class Known, class Kernel>
[[nodiscard]] Observations per_full_window_of(std::size_t n, std::size_t width, Known known, Kernel& kernel) {
  Observations out = Observations::unknown(n);
  if (width == 0 || n < width) return out;
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  auto compute = [&](auto group, std::size_t t) {
    using Group = decltype(group);
    typename Group::Results r = kernel(group, t + 1 - width);
    if constexpr (Group::windows == 1) {
      out_v[t] = r.value[0][0];
    } else {
      std::memcpy(out_v + t, r.value.data(), sizeof r.value);
    }
    for (std::size_t w = 0; w < Group::windows; ++w) {
      bool known = (r.unknown >> w & 1U) == 0;
      out_k[t + w] = known;
      if (!known) out_v[t + w] = 0.0;
    }
  };
  constexpr std::size_t kWindows = Consecutive<V, K>::windows;
  // The number of known positions ending at the last one read.
  std::size_t run = 0;
  for (std::size_t i = 0; i + 1 < width; ++i) run = known(i) ? run + 1 : 0;
  std::size_t t = width - 1;
  for (; t + kWindows <= n; t += kWindows) {
    std::array<std::size_t, kWindows> runs;
    for (std::size_t w = 0; w < kWindows; ++w) runs[w] = run = known(t + w) ? run + 1 : 0;
    if (runs[kWindows - 1] >= width + kWindows - 1) {
      compute(Consecutive<V, K>{}, t);
      continue;
    }
    for (std::size_t w = 0; w < kWindows; ++w) {
      if (runs[w] >= width) compute(Single<V>{}, t + w);
    }
  }
  for (; t < n; ++t) {
    run = known(t) ? run + 1 : 0;
    if (run >= width) compute(Single<V>{}, t);
  }
  return out;
}

// The results of `kernel(group, first)` for the windows of `width` positions that are all known
// (`known(i)`), unknown elsewhere, in groups of K vectors of the widest lanes the CPU has.
template <std::size_t K, class Known, class Kernel>
[[nodiscard]] Observations per_full_window(std::size_t n, std::size_t width, Known known, Kernel kernel) {
  return with_widest_lanes([&](auto lanes) {
    return per_full_window_of<typename decltype(lanes)::type, K>(n, width, known, kernel);
  });
}

// For each t, the number of consecutive positions ending at t where `holds(i)`.
template <class Holds>
[[nodiscard]] std::vector<std::uint32_t> run_lengths(std::size_t n, Holds holds) {
  std::vector<std::uint32_t> runs(n);
  std::uint32_t run = 0;
  for (std::size_t i = 0; i < n; ++i) runs[i] = run = holds(i) ? run + 1 : 0;
  return runs;
}

// Which stretches of a list hold only values whose sign bit is clear (+0 and above).
class NonNegativeRuns {
 public:
  explicit NonNegativeRuns(std::span<const double> v)
      : runs_(run_lengths(v.size(), [v](std::size_t i) { return !std::signbit(v[i]); })) {}
  // True when positions first .. first + count - 1 are all non-negative.
  [[nodiscard]] bool all(std::size_t first, std::size_t count) const { return runs_[first + count - 1] >= count; }

 private:
  std::vector<std::uint32_t> runs_;
};

// Which windows of a list are flat: all their values equal.
class FlatRuns {
 public:
  explicit FlatRuns(std::span<const double> v)
      : runs_(run_lengths(v.size(), [v](std::size_t i) { return i > 0 && v[i] == v[i - 1]; })) {}
  // True when the `width` values ending at t are all equal.
  [[nodiscard]] bool flat(std::size_t t, std::size_t width) const { return runs_[t] + 1 >= width; }

 private:
  std::vector<std::uint32_t> runs_;
};

// Adds term(k, j) for k = 0 .. count - 1, in order, to the sum of each pair j of the group;
// `non_negative` when no term has its sign bit set.
template <class Group, class Term>
void accumulate(std::array<NeumaierLanes<typename Group::Vector>, Group::vectors>& sums, std::size_t count, bool non_negative, Term term) {
  if (non_negative) {
    for (std::size_t k = 0; k < count; ++k) {
#pragma GCC unroll 8
      for (std::size_t j = 0; j < Group::vectors; ++j) sums[j].add_non_negative(term(k, j));
    }
    return;
  }
  for (std::size_t k = 0; k < count; ++k) {
#pragma GCC unroll 8
    for (std::size_t j = 0; j < Group::vectors; ++j) sums[j].add(term(k, j));
  }
}

// The compensated mean of each window of the group that starts at `first`.
template <class Group>
std::array<typename Group::Vector, Group::vectors> window_means(const double* v, std::size_t first, std::size_t width,
                                            const NonNegativeRuns& signs) {
  using V = typename Group::Vector;
  std::array<NeumaierLanes<V>, Group::vectors> sums{};
  accumulate<Group>(sums, width, signs.all(first, width + Group::windows - 1),
                    [w = v + first](std::size_t k, std::size_t j) { return Group::at(w + k, j); });
  std::array<V, Group::vectors> means;
  for (std::size_t j = 0; j < Group::vectors; ++j) means[j] = sums[j].total() / splat<V>(static_cast<double>(width));
  return means;
}

}  // namespace velmar::composition::internal
