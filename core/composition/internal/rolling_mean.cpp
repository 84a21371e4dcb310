#include "composition/internal/rolling_mean.hpp"

#include <cstring>

#include "composition/internal/lanes.hpp"

namespace velmar::composition::internal {

namespace {

// The sum's own chain (two additions per position) does not depend on the correction, and the
// corrections of an addition depend only on the sums around it. So the work runs as a pipeline of
// four stages over groups of one vector's positions, each stage `kSkew` groups behind the one
// before, in rings of `kRing` positions:
//   sums         the sum after the removal and after the addition, one position after the other;
//   corrections  the two Neumaier corrections of each position, in vector lanes;
//   corrected    their running sum, one position after the other (the second chain);
//   means        (sum + correction) / p, in vector lanes.
// The two chains then run side by side and the lane work fills the time they wait.
constexpr std::size_t kRing = 256;
constexpr std::size_t kMask = kRing - 1;
constexpr std::size_t kSkew = 8;
// Each ring is a cache line longer than kRing, so that no two rings' slots lie a multiple of
// 4 KiB apart (a load would wait for an unrelated store to the same page offset).
constexpr std::size_t kRingStride = kRing + 8;

// Each lane's NeumaierSum::add correction, as a select between the two computed forms.
template <class V>
V correction_of(const V& sum, const V& x, const V& t) {
  return select(abs(sum) >= abs(x), (sum - t) + x, (x - t) + sum);
}

// The positions from, from + 1, … of `groups` whole groups. The chains' state stays in locals, so
// that the stores to `out` cannot be taken to change it.
template <class V, WindowStep kOrder>
NeumaierSum rolling_groups(const double* v, double* out, std::size_t from, std::size_t p, std::size_t groups,
                           NeumaierSum start) {
  constexpr std::size_t lanes = lane_count<V>;
  static_assert(kRing >= (3 * kSkew + 2) * lanes);
  alignas(64) double rings[5][kRingStride];
  double* halfway = rings[0];  // the sum after each position's first step
  double* whole = rings[1];    // the sum after its second step; the slot before a position holds its sum before
  double* first = rings[2];    // the first step's correction, then the second's
  double* second = rings[3];
  double* corrected = rings[4];  // the running correction after each position
  double sum = start.sum;
  double correction = start.correction;
  whole[kMask] = sum;
  V divisor = splat<V>(static_cast<double>(p));
  constexpr bool remove_first = kOrder == WindowStep::remove_then_add;
  // The terms of the first and second steps of position `entering - v`: -leaving and entering, in
  // the order of the steps.
  auto first_term = [&](const auto& leaving, const auto& entering) { return remove_first ? -leaving : entering; };
  auto second_term = [&](const auto& leaving, const auto& entering) { return remove_first ? entering : -leaving; };
  auto sums = [&](std::size_t group) {
    const double* entering = v + from + group * lanes;
    const double* leaving = entering - p;  // from >= p: never before v
    std::size_t r = (group * lanes) & kMask;
#pragma GCC unroll 4
    for (std::size_t k = 0; k < lanes; ++k) {
      double after_first = sum + first_term(leaving[k], entering[k]);
      sum = after_first + second_term(leaving[k], entering[k]);
      halfway[r + k] = after_first;
      whole[r + k] = sum;
    }
  };
  auto corrections = [&](std::size_t group) {
    const double* entering = v + from + group * lanes;
    std::size_t r = (group * lanes) & kMask;
    V before;
    if (r != 0) {
      before = load<V>(whole + r - 1);
    } else {
      before[0] = whole[kMask];
      for (std::size_t k = 1; k < lanes; ++k) before[k] = whole[k - 1];
    }
    V leaving = load<V>(entering - p);
    V now = load<V>(entering);
    V after_first = load<V>(halfway + r);
    V on_first = correction_of(before, first_term(leaving, now), after_first);
    V on_second = correction_of(after_first, second_term(leaving, now), load<V>(whole + r));
    std::memcpy(first + r, &on_first, sizeof on_first);
    std::memcpy(second + r, &on_second, sizeof on_second);
  };
  auto running = [&](std::size_t group) {
    std::size_t r = (group * lanes) & kMask;
#pragma GCC unroll 4
    for (std::size_t k = 0; k < lanes; ++k) {
      correction = correction + first[r + k];
      correction = correction + second[r + k];
      corrected[r + k] = correction;
    }
  };
  auto means = [&](std::size_t group) {
    std::size_t r = (group * lanes) & kMask;
    V mean = (load<V>(whole + r) + load<V>(corrected + r)) / divisor;
    std::memcpy(out + from + group * lanes, &mean, sizeof mean);
  };
  // The pipeline fills and drains with the stages that have a group; in between, all four run.
  auto step = [&](std::size_t t) {
    if (t < groups) sums(t);
    if (t >= kSkew && t - kSkew < groups) corrections(t - kSkew);
    if (t >= 2 * kSkew && t - 2 * kSkew < groups) running(t - 2 * kSkew);
    if (t >= 3 * kSkew && t - 3 * kSkew < groups) means(t - 3 * kSkew);
  };
  std::size_t t = 0;
  for (; t < std::min(groups, 3 * kSkew); ++t) step(t);
  for (; t < groups; ++t) {
    sums(t);
    corrections(t - kSkew);
    running(t - 2 * kSkew);
    means(t - 3 * kSkew);
  }
  for (; t < groups + 3 * kSkew; ++t) step(t);
  return NeumaierSum{sum, correction};
}

}  // namespace

void rolling_means(const double* v, double* out, std::size_t from, std::size_t n, std::size_t p, NeumaierSum& sum,
                   WindowStep step_order) {
  std::size_t i = from;
  if (from < n) {
    std::size_t grouped = with_widest_lanes([&](auto lanes) {
      using V = typename decltype(lanes)::type;
      std::size_t groups = (n - from) / lane_count<V>;
      sum = step_order == WindowStep::remove_then_add
                ? rolling_groups<V, WindowStep::remove_then_add>(v, out, from, p, groups, sum)
                : rolling_groups<V, WindowStep::add_then_remove>(v, out, from, p, groups, sum);
      return groups * lane_count<V>;
    });
    i += grouped;
  }
  double divisor = static_cast<double>(p);
  for (; i < n; ++i) {
    if (step_order == WindowStep::remove_then_add) {
      sum.remove(v[i - p]);
      sum.add(v[i]);
    } else {
      sum.add(v[i]);
      sum.remove(v[i - p]);
    }
    out[i] = sum.total() / divisor;
  }
}

}  // namespace velmar::composition::internal
