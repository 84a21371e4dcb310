#pragma once
// Window means and weighted means of full windows from exact integer sums, for the groups of
// window_groups.hpp. A compensated sum rounds the exact sum of its terms unless that lies within
// a small, bounded slack of a rounding midpoint, so where round_within certifies the exact sum,
// its rounding has the bits of the compensated sum. Σ X and Σ k·X move from one window to the
// next in O(1); the weighted mean adds the rounding errors of its products k·x, one FMA per term.
// A window that fails to certify is left to the compensated sums, and so is a group whose sums
// cannot be taken or that runs on vectors without FMA.
//   ExactWeightedMeans exact(v, n, p);
//   if (exact.means(group, first, denominator, r, single)) return r;   // else the compensated sums
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "composition/internal/exact_windows.hpp"
#include "composition/internal/lanes.hpp"
#include "composition/internal/window_groups.hpp"

namespace velmar::composition::internal {

// Σ X and, when weighted, Σ k·X (k = 1 .. p from the oldest) of windows of p values at their
// tile's scale, moved on from window to window, with the slack of a compensated sum of the
// values (or of their products with the weights).
class RollingWindowSums {
 public:
  RollingWindowSums(const double* v, std::size_t n, std::size_t p, bool weighted);

  // The sums at window `first`, whose tile, holding `count` windows from it, has a scale at
  // which the sums are exact; false otherwise.
  bool reach(std::size_t first, std::size_t count);

  // The sums of window w + 1 from those of window w.
  void step(std::size_t w, Int128& sum, Int128& weighted) const {
    std::int64_t entering = to_fixed(v_[w + p_], *scale_);
    if (weighted_) weighted += static_cast<Int128>(static_cast<std::int64_t>(p_)) * entering - sum;
    // Both below 2^62 in magnitude.
    sum += entering - to_fixed(v_[w], *scale_);
  }

  [[nodiscard]] const FixedScale& scale() const { return *scale_; }
  [[nodiscard]] std::uint64_t slack() const { return slack_; }
  [[nodiscard]] Int128 sum() const { return sum_; }
  [[nodiscard]] Int128 weighted() const { return weighted_sum_; }
  // Left at window w with these sums.
  void keep(std::size_t w, Int128 sum, Int128 weighted) {
    at_ = w;
    sum_ = sum;
    weighted_sum_ = weighted;
  }

 private:
  void start_at(std::size_t w);

  const double* v_;
  std::size_t p_;
  TileScales scales_;
  bool weighted_;
  std::size_t tile_ = SIZE_MAX;
  // Null where the tile has no scale, or one at which its sums may not be exact.
  const FixedScale* scale_ = nullptr;
  std::uint64_t slack_ = 0;
  std::size_t at_ = 0;
  Int128 sum_ = 0;
  Int128 weighted_sum_ = 0;
};

// Σ (k·x_k − fl(k·x_k)), k = 1 .. p from the oldest, for each window of the group that starts at
// `first`, in lanes of windows or of one window's terms. The errors are exact and so are their
// sums (integers of units at a tile's scale, below 2^53 of them), so the order of the additions
// does not matter.
template <class Group>
std::array<Quad, Group::vectors> weight_errors(const double* v, std::size_t first, std::size_t p) {
  // Summed in registers, then handed over (lanes are read by index afterwards).
  std::array<Quad, Group::vectors> sums{};
  const double* w = v + first;
  if constexpr (Group::windows == 1) {
    Quad weight{1, 2, 3, 4};
    std::size_t k = 0;
    for (; k + 4 <= p; k += 4) {
      Quad x = load<Quad>(w + k);
      sums[0] += product_error(weight, x, weight * x);
      weight += splat<Quad>(4);
    }
    for (; k < p; ++k) {
      double weight_k = static_cast<double>(k + 1);
      sums[0][0] += product_error(weight_k, w[k], weight_k * w[k]);
    }
  } else {
    Quad weight = splat<Quad>(1);
    for (std::size_t k = 0; k < p; ++k) {
#pragma GCC unroll 8
      for (std::size_t j = 0; j < Group::vectors; ++j) {
        Quad x = Group::at(w + k, j);
        sums[j] += product_error(weight, x, weight * x);
      }
      weight += splat<Quad>(1);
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

// The totals of the windows of the group from their exact sums, exact(i, sum, weighted) giving
// window i's exact total in units from its rolled sums.
template <class Group, class Exact>
CertifiedTotals<Group> certified_totals(RollingWindowSums& sums, std::size_t first, Exact exact) {
  // The sums move on in locals, which the stores of the totals cannot change; the roundings,
  // which do not depend on one another, follow.
  Int128 sum = sums.sum();
  Int128 weighted = sums.weighted();
  std::array<Int128, Group::windows> totals;
  for (std::size_t i = 0; i < Group::windows; ++i) {
    if (i > 0) sums.step(first + i - 1, sum, weighted);
    totals[i] = exact(i, sum, weighted);
  }
  sums.keep(first + Group::windows - 1, sum, weighted);
  std::array<double, Group::vectors * 4> rounded{};
  CertifiedTotals<Group> out;
  std::uint32_t scalar = (1U << Group::windows) - 1;
  if constexpr (Group::windows > 1) {
    // Four at a time where they lie between 2^64 and 2^116, the rest one by one.
    scalar = 0;
    for (std::size_t j = 0; j < Group::vectors; ++j) {
      Words high;
      Words low;
      for (std::size_t l = 0; l < 4; ++l) {
        high[l] = static_cast<std::uint64_t>(totals[4 * j + l] >> 64);
        low[l] = static_cast<std::uint64_t>(totals[4 * j + l]);
      }
      std::uint32_t refused = 0;
      Words bits = round_within_lanes(high, low, sums.slack(), sums.scale().shift, refused);
      std::memcpy(&rounded[4 * j], &bits, sizeof bits);
      scalar |= refused << (4 * j);
    }
  }
  for (std::uint32_t left = scalar; left != 0; left &= left - 1) {
    auto i = static_cast<std::size_t>(std::countr_zero(left));
    std::optional<double> total = round_within(totals[i], sums.slack(), sums.scale().shift);
    out.uncertified |= static_cast<std::uint32_t>(!total) << i;
    rounded[i] = total.value_or(0);
  }
  std::memcpy(out.totals.data(), rounded.data(), sizeof out.totals);
  return out;
}

// Weighted means Σ k·x_k / denominator of full windows of p values: the compensated sum of the
// rounded products fl(k·x_k) is the rounding of Σ k·X_k less the products' rounding errors.
class ExactWeightedMeans {
 public:
  // Shorter windows are summed as fast by the compensated sums themselves.
  static constexpr std::size_t kShortest = 80;

  ExactWeightedMeans(const double* v, std::size_t n, std::size_t p)
      : v_(v), p_(p), sums_(v, p < kShortest ? 0 : n, p, true) {}

  // The means of the windows of the group that starts at `first`; single(w) gives the mean of a
  // window whose sum is not certified. False when the group's sums cannot be taken.
  template <class Group, class Single>
  bool means(Group, std::size_t first, double denominator, typename Group::Results& r, Single single) {
    if constexpr (lane_count<typename Group::Vector> != 4) {
      return false;
    } else {
      if (p_ < kShortest || !sums_.reach(first, Group::windows)) return false;
      std::array<Quad, Group::vectors> errors = weight_errors<Group>(v_, first, p_);
      CertifiedTotals<Group> totals = certified_totals<Group>(sums_, first, [&](std::size_t i, Int128, Int128 weighted) {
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
// of Σ X_k.
class ExactMeans {
 public:
  // Shorter windows are summed as fast by the compensated sums themselves.
  static constexpr std::size_t kShortest = 64;

  ExactMeans(const double* v, std::size_t n, std::size_t p) : v_(v), p_(p), sums_(v, p < kShortest ? 0 : n, p, false) {}

  // The means of the windows of the group that starts at `first`, as window_means gives them;
  // compensated() gives those of a group whose sums cannot be taken.
  template <class Group, class Compensated>
  std::array<typename Group::Vector, Group::vectors> means(Group, std::size_t first, Compensated compensated) {
    if constexpr (lane_count<typename Group::Vector> != 4) {
      return compensated();
    } else {
      if (p_ < kShortest || !sums_.reach(first, Group::windows)) return compensated();
      CertifiedTotals<Group> totals =
          certified_totals<Group>(sums_, first, [](std::size_t, Int128 sum, Int128) { return sum; });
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

 private:
  const double* v_;
  std::size_t p_;
  RollingWindowSums sums_;
};

}  // namespace velmar::composition::internal
