#pragma once
// Window means, weighted means and deviations of full windows from exact integer sums, for the
// groups of window_groups.hpp. A compensated sum rounds the exact sum of its terms unless that
// lies within a small, bounded slack of a rounding midpoint, so where round_within certifies the
// exact sum, its rounding has the bits of the compensated sum. Σ X, Σ k·X and Σ X² move from one
// window to the next in O(1); the weighted mean adds the rounding errors of its products k·x, and
// the deviation those of its squares, one FMA per term.
// A window that fails to certify is left to the compensated sums, and so is a group whose sums
// cannot be taken or that runs on vectors without FMA.
//   ExactWeightedMeans exact(v, n, p);
//   if (exact.means(group, first, denominator, r, single)) return r;   // else the compensated sums
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "composition/internal/exact_windows.hpp"
#include "composition/internal/lanes.hpp"
#include "composition/internal/window_groups.hpp"

namespace velmar::composition::internal {

// The second sum a RollingWindowSums moves on beside Σ X.
enum class SecondSum : std::uint8_t {
  none,
  weighted,  // Σ k·X, k = 1 .. p from the oldest
  squares,   // Σ X²
};

// Σ X and the second sum of window w + 1 of p values from those of window w, at the scale
// 2^shift = factor.
template <SecondSum kSecond>
struct SumsStep {
  const double* v;
  std::size_t p;
  double factor;

  void operator()(std::size_t w, Int128& sum, Int128& second) const {
    auto entering = static_cast<std::int64_t>(v[w + p] * factor);
    auto leaving = static_cast<std::int64_t>(v[w] * factor);
    if constexpr (kSecond == SecondSum::weighted) {
      second += static_cast<Int128>(static_cast<std::int64_t>(p)) * entering - sum;
    } else if constexpr (kSecond == SecondSum::squares) {
      // E² − L² in one product: both sides below 2^63 in magnitude.
      second += static_cast<Int128>(entering - leaving) * (entering + leaving);
    }
    // Both below 2^62 in magnitude.
    sum += entering - leaving;
  }
};

// Σ X and a second sum of windows of p values at their tile's scale, moved on from window to
// window, with the slack of a compensated sum of the values (or of their products with the
// weights).
class RollingWindowSums {
 public:
  RollingWindowSums(const double* v, std::size_t n, std::size_t p, SecondSum second);

  // The sums at window `first`, whose tile, holding `count` windows from it, has a scale at
  // which the sums are exact; false otherwise.
  bool reach(std::size_t first, std::size_t count);

  // The step from window to window of a tile that reach() took.
  template <SecondSum kSecond>
  [[nodiscard]] SumsStep<kSecond> step() const {
    return {v_, p_, scale_->factor};
  }
  [[nodiscard]] SecondSum second() const { return second_; }

  [[nodiscard]] const FixedScale& scale() const { return *scale_; }
  [[nodiscard]] std::uint64_t slack() const { return slack_; }
  [[nodiscard]] Int128 sum() const { return sum_; }
  [[nodiscard]] Int128 weighted() const { return second_sum_; }
  // Left at window w with these sums.
  void keep(std::size_t w, Int128 sum, Int128 second) {
    at_ = w;
    sum_ = sum;
    second_sum_ = second;
  }

 private:
  void start_at(std::size_t w);

  const double* v_;
  std::size_t p_;
  TileScales scales_;
  SecondSum second_;
  std::size_t tile_ = SIZE_MAX;
  // Null where the tile has no scale, or one at which its sums may not be exact.
  const FixedScale* scale_ = nullptr;
  std::uint64_t slack_ = 0;
  std::size_t at_ = 0;
  Int128 sum_ = 0;
  Int128 second_sum_ = 0;
};

// Σ (k·x_k − fl(k·x_k)), k = 1 .. p from the oldest, for each window of the group that starts at
// `first`, in lanes of windows or of one window's terms. The errors are exact and so are their
// sums (integers of units at a tile's scale, below 2^53 of them), so the order of the additions
// does not matter, and the weights that are powers of two, whose errors are 0, are left out.
template <class Group>
std::array<Quad, Group::vectors> weight_errors(const double* v, std::size_t first, std::size_t p) {
  // Summed in registers, then handed over (lanes are read by index afterwards).
  std::array<Quad, Group::vectors> sums{};
  const double* w = v + first;
  if constexpr (Group::windows == 1) {
    Quad weight{1, 2, 3, 4};
    std::size_t k = 0;
    for (; k + 4 <= p; k += 4) {
      Quad x = in_register(load<Quad>(w + k));
      sums[0] += product_error(weight, x, weight * x);
      weight += splat<Quad>(4);
    }
    for (; k < p; ++k) {
      double weight_k = static_cast<double>(k + 1);
      sums[0][0] += product_error(weight_k, w[k], weight_k * w[k]);
    }
  } else {
    // The weights between 2^(b - 1) and 2^b, one run after the other.
    for (std::size_t power = 4; power / 2 < p; power *= 2) {
      Quad weight = splat<Quad>(static_cast<double>(power / 2 + 1));
      for (std::size_t k = power / 2, last = std::min(power - 1, p); k < last; ++k) {
#pragma GCC unroll 8
        for (std::size_t j = 0; j < Group::vectors; ++j) {
          Quad x = in_register(Group::at(w + k, j));
          sums[j] += product_error(weight, x, weight * x);
        }
        weight += splat<Quad>(1);
      }
    }
  }
  std::array<Quad, Group::vectors> errors;
#pragma GCC unroll 8
  for (std::size_t j = 0; j < Group::vectors; ++j) errors[j] = sums[j];
  return errors;
}

// The sum of the errors of window i of the group.
template <class Group>
double error_of(const std::array<Quad, Group::vectors>& errors, std::size_t i) {
  if constexpr (Group::windows == 1) {
    return (errors[0][0] + errors[0][1]) + (errors[0][2] + errors[0][3]);
  } else {
    return lane(errors, i);
  }
}

// For each window of a group, the rounding of its exact total when certified (else 0, with the
// window's bit set in `uncertified`), in lanes.
template <class Group>
struct CertifiedTotals {
  std::array<Quad, Group::vectors> totals;
  std::uint32_t uncertified = 0;
};

// The low (at = 0) or high (at = 64) words of totals[0 .. 4) in lanes, read one by one: a vector
// load of words just stored one by one would wait for the stores to drain.
[[gnu::target("avx2")]] [[nodiscard]] inline Words words_of(const Int128* totals, int at) {
  auto word = [&](std::size_t l) { return static_cast<long long>(static_cast<std::uint64_t>(totals[l] >> at)); };
  __m128i older = _mm_insert_epi64(_mm_cvtsi64_si128(word(0)), word(1), 1);
  __m128i newer = _mm_insert_epi64(_mm_cvtsi64_si128(word(2)), word(3), 1);
  return __builtin_bit_cast(Words, _mm256_set_m128i(newer, older));
}

// round_within for each total of a group, with one slack and shift, into `out` (0 where
// refused); a bit set for each refused window.
template <class Group>
std::uint32_t round_totals(const std::array<Int128, Group::windows>& totals, std::uint64_t slack, int shift,
                           std::array<Quad, Group::vectors>& out) {
  std::uint32_t scalar = kAllWindows<Group>;
  if constexpr (Group::windows > 1) {
    // Four at a time where they lie between 2^54 and 2^116, the rest one by one.
    scalar = 0;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < Group::vectors; ++j) {
      std::uint32_t refused = 0;
      Words bits = round_within_lanes(words_of(&totals[4 * j], 64), words_of(&totals[4 * j], 0), slack, shift, refused);
      out[j] = __builtin_bit_cast(Quad, bits);
      scalar |= refused << (4 * j);
    }
  } else {
    out[0] = Quad{};
  }
  std::uint32_t uncertified = 0;
  for (std::uint32_t left = scalar; left != 0; left &= left - 1) {
    auto i = static_cast<std::size_t>(std::countr_zero(left));
    std::optional<double> total = round_within(totals[i], slack, shift);
    uncertified |= static_cast<std::uint32_t>(!total) << i;
    out[i / 4][i % 4] = total.value_or(0);
  }
  return uncertified;
}

// The totals of the windows of the group from their exact sums, exact(i, sum, weighted) giving
// window i's exact total in units from its rolled sums.
template <class Group, SecondSum kSecond, class Exact>
CertifiedTotals<Group> certified_totals(RollingWindowSums& sums, std::size_t first, Exact exact) {
  // The sums move on in locals, which the stores of the totals cannot change; the roundings,
  // which do not depend on one another, follow.
  const SumsStep<kSecond> step = sums.step<kSecond>();
  Int128 sum = sums.sum();
  Int128 weighted = sums.weighted();
  std::array<Int128, Group::windows> totals;
  for (std::size_t i = 0; i < Group::windows; ++i) {
    if (i > 0) step(first + i - 1, sum, weighted);
    totals[i] = exact(i, sum, weighted);
  }
  sums.keep(first + Group::windows - 1, sum, weighted);
  CertifiedTotals<Group> out;
  out.uncertified = round_totals<Group>(totals, sums.slack(), sums.scale().shift, out.totals);
  return out;
}

// Weighted means Σ k·x_k / denominator of full windows of p values: the compensated sum of the
// rounded products fl(k·x_k) is the rounding of Σ k·X_k less the products' rounding errors.
class ExactWeightedMeans {
 public:
  // Shorter windows are summed as fast by the compensated sums themselves.
  static constexpr std::size_t kShortest = 80;
  // Vectors of windows in a group: eight chains of additions keep both multipliers busy.
  static constexpr std::size_t kVectors = 8;

  ExactWeightedMeans(const double* v, std::size_t n, std::size_t p)
      : v_(v), p_(p), sums_(v, p < kShortest ? 0 : n, p, SecondSum::weighted) {}

  // The means of the windows of the group that starts at `first`; single(w) gives the mean of a
  // window whose sum is not certified. False when the group's sums cannot be taken.
  template <class Group, class Single>
  bool means(Group, std::size_t first, double denominator, typename Group::Results& r, Single single) {
    if constexpr (lane_count<typename Group::Vector> != 4) {
      return false;
    } else {
      if (p_ < kShortest || !sums_.reach(first, Group::windows)) return false;
      std::array<Quad, Group::vectors> errors = weight_errors<Group>(v_, first, p_);
      CertifiedTotals<Group> totals = certified_totals<Group, SecondSum::weighted>(sums_, first, [&](std::size_t i, Int128, Int128 weighted) {
        // An integral number of units below 2^53.
        return weighted - static_cast<std::int64_t>(error_of<Group>(errors, i) * sums_.scale().factor);
      });
#pragma GCC unroll 8
      for (std::size_t j = 0; j < Group::vectors; ++j) r.value[j] = totals.totals[j] / splat<Quad>(denominator);
      for (std::uint32_t left = totals.uncertified; left != 0; left &= left - 1) {
        auto i = static_cast<std::size_t>(std::countr_zero(left));
        r.set(i, single(first + i));
      }
      return true;
    }
  }

 private:
  const double* v_;
  std::size_t p_;
  RollingWindowSums sums_;
};

// Means Σ x_k / p of full windows of p values: the compensated sum of the values is the rounding
// of Σ X_k. With `squares`, the sums also hold Σ X_k², and both are kept for each window of the
// last group whose sums were taken.
class ExactMeans {
 public:
  // Shorter windows are summed as fast by the compensated sums themselves.
  static constexpr std::size_t kShortest = 64;
  static constexpr std::size_t kMostWindows = 32;

  ExactMeans(const double* v, std::size_t n, std::size_t p, bool squares = false)
      : v_(v), p_(p), sums_(v, p < kShortest ? 0 : n, p, squares ? SecondSum::squares : SecondSum::none) {}

  // The means of the windows of the group that starts at `first`, as window_means gives them;
  // compensated() gives those of a group whose sums cannot be taken.
  template <class Group, class Compensated>
  std::array<typename Group::Vector, Group::vectors> means(Group, std::size_t first, Compensated compensated) {
    kept_ = false;
    if constexpr (lane_count<typename Group::Vector> != 4) {
      return compensated();
    } else {
      if (p_ < kShortest || !sums_.reach(first, Group::windows)) return compensated();
      auto keep = [&](std::size_t i, Int128 sum, Int128 squares) {
        sums_of_[i] = sum;
        squares_of_[i] = squares;
        return sum;
      };
      CertifiedTotals<Group> totals = sums_.second() == SecondSum::squares
                                          ? certified_totals<Group, SecondSum::squares>(sums_, first, keep)
                                          : certified_totals<Group, SecondSum::none>(sums_, first, keep);
      kept_ = true;
      std::array<Quad, Group::vectors> means;
#pragma GCC unroll 8
      for (std::size_t j = 0; j < Group::vectors; ++j) {
        means[j] = totals.totals[j] / splat<Quad>(static_cast<double>(p_));
      }
      for (std::uint32_t left = totals.uncertified; left != 0; left &= left - 1) {
        auto i = static_cast<std::size_t>(std::countr_zero(left));
        std::size_t w = first + i;
        means[i / 4][i % 4] = window_means<Single<Quad>>(v_, w, p_, covered_values<Single<Quad>>(v_, w, p_))[0][0];
      }
      // One window's mean fills its vector, as Single windows have their values in every lane.
      if constexpr (Group::windows == 1) means[0] = splat<Quad>(means[0][0]);
      return means;
    }
  }

  // Whether the last means() took the sums, which then hold for each of its windows.
  [[nodiscard]] bool kept() const { return kept_; }
  [[nodiscard]] Int128 sum_of(std::size_t window) const { return sums_of_[window]; }
  [[nodiscard]] Int128 squares_of(std::size_t window) const { return squares_of_[window]; }
  [[nodiscard]] const FixedScale& scale() const { return sums_.scale(); }

 private:
  const double* v_;
  std::size_t p_;
  RollingWindowSums sums_;
  bool kept_ = false;
  std::array<Int128, kMostWindows> sums_of_{};
  std::array<Int128, kMostWindows> squares_of_{};
};

// The bound on the error of a compensated sum of `terms` terms added one after the other, whose
// magnitudes add up to at most `magnitudes`, as a slack in the units of the magnitudes.
[[nodiscard]] double compensated_sum_error(std::size_t terms, double magnitudes);

// Population deviations √(fl(Σ fl(fl(x_k − m)²) / p)) of full windows, the sum compensated and m
// the window's mean, from exact sums. Where every x_k lies within [m/2, 2m], x_k − m is exact, so
// Σ (x_k − m)² = Σ X² − 2·M·Σ X + p·M² exactly at the tile's scale; less the squares' exact
// rounding errors (one FMA per term), it is the exact sum of the compensated sum's terms.
//   ExactDeviations exact(v, n, p);
//   means = exact.means().means(group, first, compensated_means);
//   std::uint32_t left = exact.deviations(group, first, means, r);   // windows still to compute
class ExactDeviations {
 public:
  // Vectors of windows in a group, which share the work of finding whether their values lie
  // within their means' ranges.
  static constexpr std::size_t kVectors = 8;

  ExactDeviations(const double* v, std::size_t n, std::size_t p);

  [[nodiscard]] ExactMeans& means() { return means_; }

  // The deviations of the windows of the group that starts at `first`, whose means are `means`
  // (from means()), set in r where certified; a bit set for each window left, all of them when
  // the group's values are not all within their means' ranges.
  template <class Group>
  std::uint32_t deviations(Group, std::size_t first, const std::array<typename Group::Vector, Group::vectors>& means,
                           typename Group::Results& r) {
    if constexpr (lane_count<typename Group::Vector> != 4 || Group::windows == 1) {
      return kAllWindows<Group>;
    } else {
      if (!means_.kept() || !squares_normal(means_.scale())) return kAllWindows<Group>;
      auto [low, high] = range_of(first, first + Group::windows - 1 + p_);
      std::array<Int128, Group::windows> totals;
      Int128 largest = 0;
      for (std::size_t i = 0; i < Group::windows; ++i) {
        double m = lane(means, i);
        std::optional<Int128> q = low >= m / 2 && high <= 2 * m ? squared_deviations(i, m) : std::nullopt;
        if (!q) return kAllWindows<Group>;
        totals[i] = *q;
        largest = std::max(largest, *q);
      }
      std::array<Quad, Group::vectors> errors = square_errors<Group>(first, means);
      // 2^(2·shift), as squares_normal holds.
      const Quad square_factor = splat<Quad>(means_.scale().factor * means_.scale().factor);
      std::uint32_t left = 0;
#pragma GCC unroll 8
      for (std::size_t j = 0; j < Group::vectors; ++j) {
        // Each error is a whole number of units squared, and so is their computed sum.
        Quad units = errors[j] * square_factor;
        std::uint32_t whole = lane_bits((abs(units) < splat<Quad>(0x1p62)) & (floor(units) == units));
        left |= (~whole & 0xFU) << (4 * j);
        errors[j] = units;
      }
      for (std::size_t i = 0; i < Group::windows; ++i) {
        totals[i] -= static_cast<std::int64_t>(left >> i & 1U ? 0.0 : lane(errors, i));
      }
      const int shift = 2 * means_.scale().shift;
      std::array<Quad, Group::vectors> deviations;
      left |= round_totals<Group>(totals, slack_of(largest), shift, deviations);
      const Quad count = splat<Quad>(static_cast<double>(p_));
#pragma GCC unroll 8
      for (std::size_t j = 0; j < Group::vectors; ++j) r.value[j] = sqrt(deviations[j] / count);
      return left;
    }
  }

 private:
  struct Range {
    double low;
    double high;
  };
  static constexpr std::size_t kChunk = 32;
  // Whether the squares of a tile's values and their rounding errors are normal numbers.
  [[nodiscard]] static bool squares_normal(const FixedScale& scale) {
    return scale.shift <= 480 && scale.bits - scale.shift <= 480;
  }
  [[nodiscard]] static Range range_in_lanes(const double* x, std::size_t count);
  // The least and largest value of v[first .. last), or of a few values more.
  [[nodiscard]] Range range_of(std::size_t first, std::size_t last) const;
  // Σ (X_k − M)² of window i of the last group, M = m at the tile's scale, for an m within [x/2, 2x]
  // of every value x; none when m is not on the tile's grid, or the total is outside the range
  // where it is rounded.
  [[nodiscard]] std::optional<Int128> squared_deviations(std::size_t i, double m) const {
    using U128 = unsigned __int128;
    double fixed = m * means_.scale().factor;
    if (!(std::abs(fixed) < 0x1p62) || fixed != std::floor(fixed)) return std::nullopt;
    // |M| ≤ 2·max |X|, so the true total is below 2^126, and the sums taken modulo 2^128 give it.
    // Σ X² − M·(2·Σ X − p·M): p·M takes one 64 × 64-bit product, and M·(...) one of 64 × 128.
    auto mean = static_cast<std::int64_t>(fixed);
    Int128 p_mean = static_cast<Int128>(static_cast<std::int64_t>(p_)) * mean;
    U128 rest = 2 * static_cast<U128>(means_.sum_of(i)) - static_cast<U128>(p_mean);
    U128 q = static_cast<U128>(means_.squares_of(i)) - static_cast<U128>(static_cast<Int128>(mean)) * rest;
    if (q < (U128{1} << 54) || q >= (U128{1} << 115)) return std::nullopt;
    return static_cast<Int128>(q);
  }
  // The slack of the rounding of Σ fl(d_k²) from an exact Σ d_k² less its computed errors, both at
  // most `largest`: the compensated sum's error and that of the errors' sum.
  [[nodiscard]] std::uint64_t slack_of(Int128 largest) const;

  // Σ (d_k² − fl(d_k²)), d_k = x_k − m, for each window of the group, in lanes of windows.
  template <class Group>
  std::array<Quad, Group::vectors> square_errors(std::size_t first, const std::array<Quad, Group::vectors>& means) const {
    std::array<Quad, Group::vectors> sums{};
    const double* w = v_ + first;
    for (std::size_t k = 0; k < p_; ++k) {
#pragma GCC unroll 8
      for (std::size_t j = 0; j < Group::vectors; ++j) {
        Quad d = Group::at(w + k, j) - means[j];
        sums[j] += product_error(d, d, d * d);
      }
    }
    std::array<Quad, Group::vectors> errors;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < Group::vectors; ++j) errors[j] = sums[j];
    return errors;
  }

  const double* v_;
  std::size_t p_;
  ExactMeans means_;
  // The range of each chunk of kChunk values.
  std::vector<Range> chunks_;
};

}  // namespace velmar::composition::internal
