#include "composition/internal/exact_window_kernels.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace velmar::composition::internal {

namespace {

constexpr double kUnit = 0x1p-53;
// Margin on error bounds evaluated in floating point.
constexpr double kBoundMargin = 1 + 1e-9;

int bit_length(std::uint64_t x) { return 64 - std::countl_zero(x); }

}  // namespace

// The least and largest of x[0 .. count), count > 0, in lanes that the compiler vectorises. A NaN
// may be passed over or taken: the ranges only serve values of tiles with a scale, which hold
// none, and a NaN beyond them can only make a range refuse the exact sums.
ExactDeviations::Range ExactDeviations::range_in_lanes(const double* x, std::size_t count) {
  constexpr std::size_t kLanes = 4;
  std::array<double, kLanes> low;
  std::array<double, kLanes> high;
  low.fill(x[0]);
  high.fill(x[0]);
  auto fold = [&](std::size_t lane, double value) {
    low[lane] = value < low[lane] ? value : low[lane];
    high[lane] = value > high[lane] ? value : high[lane];
  };
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (std::size_t k = 0; k < kLanes; ++k) fold(k, x[i + k]);
  }
  for (; i < count; ++i) fold(0, x[i]);
  Range out{low[0], high[0]};
  for (std::size_t k = 1; k < kLanes; ++k) {
    out.low = std::min(out.low, low[k]);
    out.high = std::max(out.high, high[k]);
  }
  return out;
}

// How far the corrections of a compensated sum of p terms, added one after the other, can be from
// their exact sum: each correction is at most u times its partial sum.
double compensated_sum_error(std::size_t p, double magnitudes) {
  double n = static_cast<double>(p);
  return summation_error(p) * kUnit * n * (1 + summation_error(p + 1)) * magnitudes * kBoundMargin;
}

RollingWindowSums::RollingWindowSums(const double* v, std::size_t n, std::size_t p, SecondSum second)
    : v_(v), p_(p), scales_(v, n, p), second_(second) {}

void RollingWindowSums::start_at(std::size_t w) {
  sum_ = 0;
  second_sum_ = 0;
  for (std::size_t k = 0; k < p_; ++k) {
    Int128 x = to_fixed(v_[w + k], *scale_);
    sum_ += x;
    second_sum_ += (second_ == SecondSum::squares ? x : static_cast<Int128>(k + 1)) * x;
  }
  at_ = w;
}

bool RollingWindowSums::reach(std::size_t first, std::size_t count) {
  std::size_t tile = TileScales::tile_of(first);
  if (tile != TileScales::tile_of(first + count - 1)) return false;
  if (tile != tile_) {
    tile_ = tile;
    scale_ = scales_.of_tile(tile);
    if (scale_ == nullptr) return false;
    // The terms' magnitudes add up to at most (1 + u)·weights · 2^bits units. Products' errors add
    // up to u times that, which must stay below 2^53 for their sum to be exact.
    double n = static_cast<double>(p_);
    bool weighted = second_ == SecondSum::weighted;
    double weights = weighted ? n * (n + 1) / 2 : n;
    // Σ X² below 2^124, so that Σ (X − M)² can be taken in 128 bits.
    if ((weighted && bit_length(static_cast<std::uint64_t>(weights)) + scale_->bits > 105) ||
        (second_ == SecondSum::squares && 2 * scale_->bits + bit_length(p_) > 124)) {
      scale_ = nullptr;
      return false;
    }
    slack_ = slack_above(compensated_sum_error(p_, (1 + kUnit) * weights * std::ldexp(1.0, scale_->bits)));
    start_at(first);
    return true;
  }
  if (scale_ == nullptr) return false;
  if (first - at_ > p_) {
    start_at(first);
    return true;
  }
  auto move_on = [&](auto step) {
    for (; at_ < first; ++at_) step(at_, sum_, second_sum_);
  };
  switch (second_) {
    case SecondSum::weighted:
      move_on(step<SecondSum::weighted>());
      break;
    case SecondSum::squares:
      move_on(step<SecondSum::squares>());
      break;
    case SecondSum::none:
      move_on(step<SecondSum::none>());
      break;
  }
  return true;
}

ExactDeviations::ExactDeviations(const double* v, std::size_t n, std::size_t p)
    : v_(v), p_(p), means_(v, n, p, true) {
  if (p < ExactMeans::kShortest) return;
  chunks_.resize((n + kChunk - 1) / kChunk);
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    const double* chunk = v + c * kChunk;
    std::size_t count = std::min(kChunk, n - c * kChunk);
    chunks_[c] = range_in_lanes(chunk, count);
  }
}

ExactDeviations::Range ExactDeviations::range_of(std::size_t first, std::size_t last) const {
  Range out = chunks_[first / kChunk];
  for (std::size_t c = first / kChunk + 1; c * kChunk < last; ++c) {
    out.low = std::min(out.low, chunks_[c].low);
    out.high = std::max(out.high, chunks_[c].high);
  }
  return out;
}

std::uint64_t ExactDeviations::slack_of(Int128 largest) const {
  // Σ |d_k² − fl(d_k²)| ≤ 2^-53·Σ d_k², and the errors' computed sum is within γ(p) of theirs.
  // (largest < 2^115.)
  double errors = static_cast<double>(static_cast<std::uint64_t>(largest >> 53) + 1);
  double terms = errors * 0x1p53 * (1 + 0x1p-52);
  return slack_above(compensated_sum_error(p_, terms) + summation_error(p_) * errors * kBoundMargin);
}

}  // namespace velmar::composition::internal
