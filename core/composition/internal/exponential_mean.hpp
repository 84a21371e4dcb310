#pragma once
// The seeded exponential mean one observation at a time, so that a kernel can run several means
// and the values that feed them in one pass.
//   ExponentialMean atr(14, 1.0 / 14);
//   double m;
//   if (atr.next(known, true_range, m)) ...   // then, while the values stay known:
//   m = atr.follow(true_range);
#include <cstddef>

#include "composition/series_kernels.hpp"

namespace velmar::composition::internal {

class ExponentialMean {
 public:
  ExponentialMean(std::size_t p, double factor) : p_(p), divisor_(static_cast<double>(p)), factor_(factor) {}

  // Takes the next observation; true with the mean in `mean` once seeded. Seeded by the
  // compensated mean of p consecutive known values, then m += (x - m)·factor; an unknown restarts
  // the seed.
  bool next(bool known, double x, double& mean) {
    if (!known) {
      seed_ = {};
      count_ = 0;
      seeded_ = false;
      return false;
    }
    if (seeded_) {
      follow(x);
    } else {
      seed_.add(x);
      if (++count_ < p_) return false;
      m_ = seed_.total() / divisor_;
      seeded_ = true;
    }
    mean = m_;
    return true;
  }

  // next(true, x, mean) once seeded, without the branches: for loops over runs of known values.
  double follow(double x) {
    m_ = m_ + (x - m_) * factor_;
    return m_;
  }

 private:
  std::size_t p_;
  double divisor_;
  double factor_;
  NeumaierSum seed_;
  std::size_t count_ = 0;
  bool seeded_ = false;
  double m_ = 0.0;
};

}  // namespace velmar::composition::internal
