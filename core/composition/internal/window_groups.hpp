#pragma once
// Trailing windows whose positions are all known, visited one at a time or in groups of consecutive
// windows computed side by side. A kernel is written once against a group type; each window keeps
// its own order of operations whatever group computes it, and whatever the width of its vectors.
//   Observations sums = per_full_window<4>(n, p, known, [&](auto group, std::size_t first) {
//     typename decltype(group)::Results r;  ...  return r;
//   });
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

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
#pragma GCC unroll 8
      for (std::size_t j = 0; j < Group::vectors; ++j) {
        std::memcpy(out_v + t + j * lane_count<V>, &r.value[j], sizeof r.value[j]);
      }
    }
    if (r.unknown == 0) {
      std::memset(out_k + t, 1, Group::windows);
      return;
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
    // Most often every position is known, and the run then only grows. (A count, which GCC
    // vectorises.)
    std::uint8_t known_count = 0;
    for (std::size_t w = 0; w < kWindows; ++w) known_count += known(t + w);
    if (known_count == kWindows && run + 1 >= width) {
      run += kWindows;
      compute(Consecutive<V, K>{}, t);
      continue;
    }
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

// f(chunk) for vectors that together hold x[0 .. count - 1], some more than once: whole vectors
// from x on, the last one ending at x[count - 1]; one splat per value when count is below a vector.
template <class V, class F>
void for_each_chunk(const double* x, std::size_t count, F f) {
  constexpr std::size_t lanes = lane_count<V>;
  if (count < lanes) {
    for (std::size_t i = 0; i < count; ++i) f(splat<V>(x[i]));
    return;
  }
  for (std::size_t i = 0; i + lanes <= count; i += lanes) f(load<V>(x + i));
  if (count % lanes != 0) f(load<V>(x + count - lanes));
}

// What the values the windows of a group cover hold.
struct CoveredValues {
  bool non_negative;  // no sign bit set
  bool no_nan;
};

// The values of the windows of `width` positions of the group that starts at `first`.
template <class Group>
[[nodiscard]] CoveredValues covered_values(const double* v, std::size_t first, std::size_t width) {
  using V = typename Group::Vector;
  MaskOf<V> signs{};
  MaskOf<V> nan{};
  for_each_chunk<V>(v + first, width + Group::windows - 1, [&](const V& x) {
    signs |= bits(x);
    nan |= x != x;
  });
  return {lane_bits(signs) == 0, lane_bits(nan) == 0};
}

// What is known of the terms of a compensated sum, which lets each addition skip part of picking
// the larger addend.
enum class Terms : std::uint8_t {
  any,           // NeumaierLanes::add
  non_negative,  // sign bits clear: add_non_negative
  // Sign bits clear except on NaNs, which all have the same bits: add_non_negative_ordered. A sum whose
  // inputs hold no NaN meets the last part, as the only NaN arithmetic then makes is the one an
  // invalid operation gives, which every operation on it passes on unchanged.
  ordered,
};

// The terms of sums of the covered values themselves, or of terms made from them with positive
// factors.
[[nodiscard]] inline Terms value_terms(CoveredValues values) {
  if (!values.non_negative) return Terms::any;
  return values.no_nan ? Terms::ordered : Terms::non_negative;
}

// The terms of sums of squares made from the covered values.
[[nodiscard]] inline Terms square_terms(CoveredValues values) {
  return values.no_nan ? Terms::ordered : Terms::non_negative;
}

// One bit for each window of the group.
template <class Group>
inline constexpr std::uint32_t kAllWindows = Group::windows == 32 ? ~0U : (1U << Group::windows) - 1;

// Bit w set where window w of `width` positions of the group that starts at `first` is flat: all
// its values equal (by ==, so a NaN is equal to nothing), which every window of one value is.
template <class Group>
[[nodiscard]] std::uint32_t flat_windows(const double* v, std::size_t first, std::size_t width) {
  if (width == 1) return kAllWindows<Group>;
  using V = typename Group::Vector;
  const double* w = v + first;
  // A flat window starts and ends with equal values; only those are looked at closely.
  std::uint32_t ends_equal = 0;
  for (std::size_t j = 0; j < Group::vectors; ++j) {
    ends_equal |= lane_bits(Group::at(w, j) == Group::at(w + width - 1, j)) << (j * lane_count<V>);
  }
  ends_equal &= kAllWindows<Group>;
  std::uint32_t flat = 0;
  for (; ends_equal != 0; ends_equal &= ends_equal - 1) {
    auto i = static_cast<std::size_t>(std::countr_zero(ends_equal));
    if (std::adjacent_find(w + i, w + i + width, std::not_equal_to<>()) == w + i + width) flat |= 1U << i;
  }
  return flat;
}

// The compensated sums of term(k, j) for k = 0 .. count - 1, in order, one per vector j of the
// group, each term added by add(sum, term).
template <class Group, class Term, class Add>
std::array<typename Group::Vector, Group::vectors> sums_by(std::size_t count, Term term, Add add) {
  std::array<NeumaierLanes<typename Group::Vector>, Group::vectors> sums{};
  for (std::size_t k = 0; k < count; ++k) {
#pragma GCC unroll 8
    for (std::size_t j = 0; j < Group::vectors; ++j) add(sums[j], term(k, j));
  }
  std::array<typename Group::Vector, Group::vectors> totals;
#pragma GCC unroll 8
  for (std::size_t j = 0; j < Group::vectors; ++j) totals[j] = sums[j].total();
  return totals;
}

// The compensated sums of term(k, j) for k = 0 .. count - 1, in order, one per vector j of the
// group.
template <class Group, class Term>
std::array<typename Group::Vector, Group::vectors> compensated_sums(std::size_t count, Terms terms, Term term) {
  using Sum = NeumaierLanes<typename Group::Vector>;
  switch (terms) {
    case Terms::non_negative:
      return sums_by<Group>(count, term, [](Sum& sum, const auto& x) { sum.add_non_negative(x); });
    case Terms::ordered:
      return sums_by<Group>(count, term, [](Sum& sum, const auto& x) { sum.add_non_negative_ordered(x); });
    default:
      return sums_by<Group>(count, term, [](Sum& sum, const auto& x) { sum.add(x); });
  }
}

// The compensated mean of each window of the group that starts at `first`.
template <class Group>
std::array<typename Group::Vector, Group::vectors> window_means(const double* v, std::size_t first, std::size_t width,
                                                                 CoveredValues values) {
  using V = typename Group::Vector;
  std::array<V, Group::vectors> means = compensated_sums<Group>(
      width, value_terms(values), [w = v + first](std::size_t k, std::size_t j) { return Group::at(w + k, j); });
#pragma GCC unroll 8
  for (V& mean : means) mean /= splat<V>(static_cast<double>(width));
  return means;
}

}  // namespace velmar::composition::internal
