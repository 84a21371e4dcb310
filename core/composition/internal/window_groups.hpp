#pragma once
// Trailing windows whose positions are all known, visited one at a time or in groups of consecutive
// windows computed side by side. A kernel is written once against a group type; each window keeps
// its own order of operations whatever group computes it.
//   Observations sums = per_full_window<4>(n, p, known, [&](auto group, std::size_t first) {
//     GroupResults<decltype(group)::pairs> r;  ...  return r;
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

// The 2K windows that start at first, first + 1, ...: lane l of pair j is window 2j + l.
template <std::size_t K>
struct Consecutive {
  static constexpr std::size_t pairs = K;
  static constexpr std::size_t windows = 2 * K;
  // Element k of the windows of pair j, where `p` points at element k of the first window.
  static Pair at(const double* p, std::size_t j) { return load_pair(p + 2 * j); }
};

// One window, in both lanes of one pair.
struct Single {
  static constexpr std::size_t pairs = 1;
  static constexpr std::size_t windows = 1;
  static Pair at(const double* p, std::size_t) { return splat(*p); }
};

// A value per lane; every window is known unless marked.
template <std::size_t K>
struct GroupResults {
  std::array<Pair, K> value{};
  // Bit w set: window w has no value.
  std::uint32_t unknown = 0;

  void set(std::size_t window, double v) { value[window / 2][window % 2] = v; }
  void set_unknown(std::size_t window) { unknown |= 1U << window; }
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

// The results of `kernel(group, first)` for the windows of `width` positions that are all known
// (`known(i)`), unknown elsewhere. Runs of 2K full windows go to Consecutive<K>, the others to
// Single.
template <std::size_t K, class Known, class Kernel>
[[nodiscard]] Observations per_full_window(std::size_t n, std::size_t width, Known known, Kernel kernel) {
  Observations out = Observations::unknown(n);
  if (width == 0 || n < width) return out;
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  auto compute = [&](auto group, std::size_t t) {
    using Group = decltype(group);
    GroupResults<Group::pairs> r = kernel(group, t + 1 - width);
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
  constexpr std::size_t kWindows = 2 * K;
  // The number of known positions ending at the last one read.
  std::size_t run = 0;
  for (std::size_t i = 0; i + 1 < width; ++i) run = known(i) ? run + 1 : 0;
  std::size_t t = width - 1;
  for (; t + kWindows <= n; t += kWindows) {
    std::array<std::size_t, kWindows> runs;
    for (std::size_t w = 0; w < kWindows; ++w) runs[w] = run = known(t + w) ? run + 1 : 0;
    if (runs[kWindows - 1] >= width + kWindows - 1) {
      compute(Consecutive<K>{}, t);
      continue;
    }
    for (std::size_t w = 0; w < kWindows; ++w) {
      if (runs[w] >= width) compute(Single{}, t + w);
    }
  }
  for (; t < n; ++t) {
    run = known(t) ? run + 1 : 0;
    if (run >= width) compute(Single{}, t);
  }
  return out;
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
void accumulate(std::array<NeumaierPair, Group::pairs>& sums, std::size_t count, bool non_negative, Term term) {
  if (non_negative) {
    for (std::size_t k = 0; k < count; ++k) {
#pragma GCC unroll 8
      for (std::size_t j = 0; j < Group::pairs; ++j) sums[j].add_non_negative(term(k, j));
    }
    return;
  }
  for (std::size_t k = 0; k < count; ++k) {
#pragma GCC unroll 8
    for (std::size_t j = 0; j < Group::pairs; ++j) sums[j].add(term(k, j));
  }
}

// The compensated mean of each window of the group that starts at `first`.
template <class Group>
std::array<Pair, Group::pairs> window_means(const double* v, std::size_t first, std::size_t width,
                                            const NonNegativeRuns& signs) {
  std::array<NeumaierPair, Group::pairs> sums{};
  accumulate<Group>(sums, width, signs.all(first, width + Group::windows - 1),
                    [w = v + first](std::size_t k, std::size_t j) { return Group::at(w + k, j); });
  std::array<Pair, Group::pairs> means;
  for (std::size_t j = 0; j < Group::pairs; ++j) means[j] = sums[j].total() / splat(static_cast<double>(width));
  return means;
}

}  // namespace velmar::composition::internal
