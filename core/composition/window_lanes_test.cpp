#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "composition/candle_kernels.hpp"
#include "composition/candle_trend_kernels.hpp"
#include "composition/internal/candle_columns.hpp"
#include "composition/internal/lanes.hpp"
#include "composition/series_kernels.hpp"
#include "composition/testing/candle_fixture.hpp"
#include "composition/testing/lane_widths.hpp"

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


// The window kernels and Parabolic SAR give the same bits, values and unknowns, on SSE2 and on AVX2
// vectors.
TEST(WindowLanes, AvxAndSseGiveTheSameBits) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  Observations values = random_values(2000, 1);
  Observations other = random_values(2000, 2);
  Candles candles = random_candles(2000);
  // Known from the first position on, so that the trailing mean takes its rolling path.
  Observations all_known(std::vector<double>(values.values().begin(), values.values().end()));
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
      {"cci_typical", [&](std::size_t p) { return cci_values(typical_price_values(candles), p); }},
      {"trailing_mean", [&](std::size_t p) { return trailing_mean_values(all_known, p); }},
      // The period stands for the acceleration step, so that the stops reverse at other candles.
      {"parabolic_sar",
       [&](std::size_t p) { return parabolic_sar_values(candles, 0.02, 0.001 * static_cast<double>(p), 0.2); }},
  };
  for (const auto& [name, kernel] : kernels) {
    for (std::size_t p : {1u, 2u, 5u, 14u, 20u, 33u}) {
      Observations sse = testing::with_width(LaneWidth::sse2, [&] { return kernel(p); });
      Observations avx = testing::with_width(LaneWidth::avx2, [&] { return kernel(p); });
      EXPECT_TRUE(sse.same_bits(avx)) << name << " p=" << p;
    }
  }
}

// The true range in vector lanes gives, on both widths, the bits of candle-by-candle true ranges,
// and learns that it is finite only when it is.
TEST(WindowLanes, TrueRangeInLanesGivesTheScalarBits) {
  std::vector<LaneWidth> widths = {LaneWidth::sse2};
  if (__builtin_cpu_supports("avx2")) widths.push_back(LaneWidth::avx2);
  Candles candles = random_candles(2003);
  Candles huge = testing::candles_of({testing::Bar{1, 1, 1, 1, 1}, testing::Bar{1, 1e308, -1e308, 1, 1},
                                      testing::Bar{1, 1, 1, 1, 1}, testing::Bar{1, 1, 1, 1, 1},
                                      testing::Bar{1, 1, 1, 1, 1}});
  for (bool own_range_first : {true, false}) {
    internal::CandleColumns columns(candles);
    Observations expected = Observations::unknown(candles.close.size());
    for (std::size_t i = 0; i < columns.size; ++i) {
      double tr = 0;
      if (columns.true_range(i, own_range_first, tr)) expected.set(i, tr);
    }
    for (LaneWidth width : widths) {
      Observations lanes = testing::with_width(width, [&] { return true_range_values(candles, own_range_first); });
      EXPECT_TRUE(lanes.same_bits(expected)) << "width " << static_cast<int>(width) << " " << own_range_first;
      EXPECT_TRUE(lanes.found_all_known_finite());
      Observations overflow = testing::with_width(width, [&] { return true_range_values(huge, own_range_first); });
      EXPECT_FALSE(overflow.found_all_known_finite());
      EXPECT_FALSE(overflow.all_known_finite());
    }
  }
}

// add_non_negative_ordered gives the bits of add_non_negative, sum and correction after every term,
// on both widths: for terms from +0 and subnormals to overflowing ones and +inf, and for the NaN
// that invalid operations make, which then reaches both sums.
TEST(WindowLanes, OrderedNonNegativeAdditionGivesTheSameBits) {
  std::vector<LaneWidth> widths = {LaneWidth::sse2};
  if (__builtin_cpu_supports("avx2")) widths.push_back(LaneWidth::avx2);
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double infinity = std::numeric_limits<double>::infinity();
  double nan = infinity * 0.0;
  std::vector<double> terms(4000);
  for (std::size_t i = 0; i < terms.size(); ++i) {
    double kinds[] = {0.0,     5e-324,   1e-300, unit(random), 100 + unit(random), 1e300 * unit(random),
                      1.7e308, infinity, nan};
    // Mostly ordinary values, so that long stretches stay finite.
    std::size_t kind = random() % 40;
    terms[i] = kind < std::size(kinds) ? kinds[kind] : 100 * unit(random);
  }
  LaneWidth chosen = internal::lane_width();
  for (LaneWidth width : widths) {
    internal::lane_width() = width;
    bool same = internal::with_widest_lanes([&](auto lanes) {
      using V = typename decltype(lanes)::type;
      constexpr std::size_t kLanes = internal::lane_count<V>;
      internal::NeumaierLanes<V> plain, ordered;
      for (std::size_t i = 0; i + kLanes <= terms.size(); i += kLanes) {
        V x = internal::load<V>(terms.data() + i);
        plain.add_non_negative(x);
        ordered.add_non_negative_ordered(x);
        if (std::memcmp(&plain, &ordered, sizeof plain) != 0) return false;
        // Start again now and then, so that the sums are not all infinite or NaN.
        if (i % 64 == 0) plain = ordered = {};
      }
      return true;
    });
    EXPECT_TRUE(same) << "width " << static_cast<int>(width);
  }
  internal::lane_width() = chosen;
}

}  // namespace
}  // namespace velmar::composition
