/*
 * Checks the window sums and the CCI, which the kernels compute for several windows at once,
 * against a plain loop that takes one window at a time. irregular makes the input, window_at gives
 * the expected value at each position, and the two must compare equal without any tolerance. A few
 * short lists with known answers cover the trailing maximum and minimum and a window longer than
 * its list.
 */
#include "composition/candle_kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "composition/series_kernels.hpp"
#include "composition/testing/series_fixture.hpp"

namespace velmar::composition {
namespace {

using testing::Observed;
using testing::observed;

// Irregular values with unknowns scattered among them, and a flat stretch.
Observations irregular(std::size_t n) {
  Observed values;
  for (std::size_t i = 0; i < n; ++i) {
    // For n = 64 the unknowns are 7, 18, 29, 30, 40, 51 and 62, so the flat stretch is 41 to 49:
    // nine values, just enough for one flat window of p = 9.
    if (i % 11 == 7 || i == 30) {
      values.push_back(std::nullopt);
    } else if (i >= 40 && i < 50) {
      values.push_back(0.1);
    } else {
      values.push_back(std::sin(static_cast<double>(i)) * 10 + static_cast<double>(i % 5) * 0.3);
    }
  }
  return Observations::from(std::span<const std::optional<double>>(values));
}

// One window at a time, in index order: what the windows computed side by side must equal.
std::optional<double> window_at(const Observations& values, std::size_t t, std::size_t p, bool cci) {
  // Tested first because t + 1 - p is unsigned and would wrap around for an early t.
  if (t + 1 < p) return std::nullopt;
  std::vector<double> w;
  for (std::size_t i = t + 1 - p; i <= t; ++i) {
    if (!values.is_known(i)) return std::nullopt;
    w.push_back(values.values()[i]);
  }
  if (!cci) {
    double sum = -0.0;
    for (double x : w) sum += x;
    return sum;
  }
  NeumaierSum sum;
  for (double x : w) sum.add(x);
  double mean = sum.total() / static_cast<double>(p);
  double deviation = -0.0;
  for (double x : w) deviation += std::abs(x - mean);
  double mad = deviation / static_cast<double>(p);
  // The rounded mean of equal values such as 0.1 can differ from them, so a zero mad alone could
  // miss a flat window.
  if (*std::ranges::max_element(w) == *std::ranges::min_element(w) || mad == 0) return std::nullopt;
  return (w.back() - mean) / (mad * 0.015);
}

TEST(CandleKernels, WindowsSideBySideEqualOneAtATime) {
  Observations values = irregular(64);
  for (std::size_t p : {1u, 3u, 4u, 5u, 9u}) {
    Observed sums = observed(window_sum_values(values, p));
    Observed cci = observed(cci_values(values, p));
    for (std::size_t t = 0; t < values.size(); ++t) {
      EXPECT_EQ(sums[t], window_at(values, t, p, false)) << "sum p=" << p << " t=" << t;
      EXPECT_EQ(cci[t], window_at(values, t, p, true)) << "cci p=" << p << " t=" << t;
    }
  }
  EXPECT_EQ(observed(window_max_values(Observations({5, 7, 6, 1, 2}), 2)), (Observed{std::nullopt, 7, 7, 6, 2}));
  EXPECT_EQ(observed(window_min_values(Observations({3, 1, 2, 4, 0}), 2)), (Observed{std::nullopt, 1, 1, 2, 0}));
  EXPECT_EQ(observed(window_sum_values(Observations({1, 2}), 3)), (Observed{std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace velmar::composition
