#pragma once
// The fall of an equity curve below its running peak, shared by the metrics and the analysis.
#include <limits>
#include <span>

namespace velmar::simulation::internal {

// Walks equity values in order; a value that is not a number leaves the peak unchanged.
class DrawdownWalk {
 public:
  explicit DrawdownWalk(double peak = -std::numeric_limits<double>::infinity()) : peak_(peak) {}

  // (peak - value) x 100 / peak after the peak took `value` in.
  double next(double value) {
    if (value > peak_) peak_ = value;
    return (peak_ - value) * 100 / peak_;
  }

 private:
  double peak_;
};

// The largest of a series of drawdowns, 0 when none is above 0.
inline double deepest_drawdown(std::span<const double> drawdowns) {
  double deepest = 0;
  for (double drawdown : drawdowns) {
    if (drawdown > deepest) deepest = drawdown;
  }
  return deepest;
}

// The largest drawdown of `equity` from `start_peak` on, 0 when none is above 0.
inline double max_drawdown_pct(std::span<const double> equity,
                               double start_peak = -std::numeric_limits<double>::infinity()) {
  DrawdownWalk walk(start_peak);
  double deepest = 0;
  for (double value : equity) {
    double drawdown = walk.next(value);
    if (drawdown > deepest) deepest = drawdown;
  }
  return deepest;
}

}  // namespace velmar::simulation::internal
