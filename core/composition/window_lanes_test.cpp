#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "composition/candle_kernels.hpp"
#include "composition/candle_trend_kernels.hpp"
#include "composition/internal/lanes.hpp"
#include "composition/series_kernels.hpp"
#include "composition/testing/candle_fixture.hpp"

namespace velmar::composition {
namespace {

using internal::LaneWidth;

// Random values with gaps, flat stretches, signed zeros and stretches of both signs.
Observations random_values(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Observations out = Observations::unknown(n);
  double level = 100;
  for (std::size_t i = 0; i < n; ++i) {
    double kind = unit(random);
    if (kind < 0.01) continue;
    if (kind < 0.06) {
      out.set(i, i % 2 == 0 ? -0.0 : 0.0);
      continue;
    }
    if (kind > 0.85) level += (unit(random) - 0.5) * (i % 400 < 200 ? 2 : 400);
    out.set(i, level);
  }
  return out;
}

// Candles whose prices are random values, with volumes that are sometimes zero.
Candles random_candles(std::size_t n) {
  Observations price = random_values(n, 7);
  Observations spread = random_values(n, 8);
  testing::Bars bars;
  for (std::size_t i = 0; i < n; ++i) {
    if (!price.is_known(i) || !spread.is_known(i)) {
      bars.push_back(std::nullopt);
      continue;
    }
    double p = price.values()[i];
    double s = std::abs(spread.values()[i]) * 0.01;
    bars.push_back(testing::Bar{p, p + s, p - s, p + s * 0.5, i % 9 == 0 ? 0.0 : s + 1});
  }
  return testing::candles_of(bars);
}

// Runs f with the window kernels on vectors of the given width, then restores the CPU's choice.
Observations with_width(LaneWidth width, const std::function<Observations()>& f) {
  LaneWidth chosen = internal::lane_width();
  internal::lane_width() = width;
  Observations out = f();
  internal::lane_width() = chosen;
  return out;
}

bool same_bits(const Observations& a, const Observations& b) {
  return a.size() == b.size() && std::memcmp(a.values().data(), b.values().data(), a.size() * sizeof(double)) == 0 &&
         std::memcmp(a.known().data(), b.known().data(), a.size()) == 0;
}

// The window kernels and Parabolic SAR give the same bits, values and unknowns, on SSE2 and on AVX2
// vectors.
TEST(WindowLanes, AvxAndSseGiveTheSameBits) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  Observations values = random_values(2000, 1);
  Observations other = random_values(2000, 2);
  Candles candles = random_candles(2000);
  auto statistic = [&](WindowStatistic s) {
    return [&, s](std::size_t p) { return window_statistic_values(values, p, s); };
  };
  std::vector<std::pair<std::string, std::function<Observations(std::size_t)>>> kernels = {
      {"wma", [&](std::size_t p) { return weighted_mean_values(values, p); }},
      {"stdev", statistic(WindowStatistic::stdev)},
      {"linreg_end", statistic(WindowStatistic::linreg_end)},
      {"linreg_slope", statistic(WindowStatistic::linreg_slope)},
      {"cci", [&](std::size_t p) { return cci_values(values, p); }},
      {"sum", [&](std::size_t p) { return window_sum_values(values, p); }},
      {"sum_ratio", [&](std::size_t p) { return window_sum_ratio_values(values, other, p); }},
      {"mfi", [&](std::size_t p) { return mfi_values(candles, p); }},
      // The period stands for the acceleration step, so that the stops reverse at other candles.
      {"parabolic_sar",
       [&](std::size_t p) { return parabolic_sar_values(candles, 0.02, 0.001 * static_cast<double>(p), 0.2); }},
  };
  for (const auto& [name, kernel] : kernels) {
    for (std::size_t p : {1u, 2u, 5u, 14u, 20u, 33u}) {
      Observations sse = with_width(LaneWidth::sse2, [&] { return kernel(p); });
      Observations avx = with_width(LaneWidth::avx2, [&] { return kernel(p); });
      EXPECT_TRUE(same_bits(sse, avx)) << name << " p=" << p;
    }
  }
}

}  // namespace
}  // namespace velmar::composition
