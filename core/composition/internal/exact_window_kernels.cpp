#include "composition/internal/exact_window_kernels.hpp"

#include <bit>
#include <cmath>

namespace velmar::composition::internal {

namespace {

constexpr double kUnit = 0x1p-53;
// Margin on error bounds evaluated in floating point.
constexpr double kBoundMargin = 1 + 1e-9;

int bit_length(std::uint64_t x) { return 64 - std::countl_zero(x); }

// How far the corrections of a compensated sum of p terms, added one after the other, can be from
// their exact sum, for terms whose magnitudes add up to at most `magnitudes`: each correction is at
// most u times its partial sum.
double correction_error(std::size_t p, double magnitudes) {
  double n = static_cast<double>(p);
  return summation_error(p) * kUnit * n * (1 + summation_error(p + 1)) * magnitudes * kBoundMargin;
}

}  // namespace

RollingWindowSums::RollingWindowSums(const double* v, std::size_t n, std::size_t p, bool weighted)
    : v_(v), p_(p), scales_(v, n, p), weighted_(weighted) {}

void RollingWindowSums::start_at(std::size_t w) {
  sum_ = 0;
  weighted_sum_ = 0;
  for (std::size_t k = 0; k < p_; ++k) {
    Int128 x = to_fixed(v_[w + k], *scale_);
    sum_ += x;
    weighted_sum_ += static_cast<Int128>(k + 1) * x;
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
    double weights = weighted_ ? n * (n + 1) / 2 : n;
    if (weighted_ && bit_length(static_cast<std::uint64_t>(weights)) + scale_->bits > 105) {
      scale_ = nullptr;
      return false;
    }
    slack_ = slack_above(correction_error(p_, (1 + kUnit) * weights * std::ldexp(1.0, scale_->bits)));
    start_at(first);
    return true;
  }
  if (scale_ == nullptr) return false;
  if (first - at_ > p_) {
    start_at(first);
    return true;
  }
  for (; at_ < first; ++at_) step(at_, sum_, weighted_sum_);
  return true;
}

}  // namespace velmar::composition::internal
