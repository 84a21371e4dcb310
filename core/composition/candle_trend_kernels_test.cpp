#include "composition/candle_trend_kernels.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "composition/internal/lanes.hpp"
#include "composition/testing/candle_fixture.hpp"

namespace velmar::composition {
namespace {

using testing::Bar;
using testing::Bars;
using testing::candles_of;
using testing::Observed;
using testing::observed;
constexpr std::nullopt_t null = std::nullopt;

// Candles whose true ranges are the given values: low 100, close 100, high 100 + range.
Bars ranges(std::initializer_list<std::optional<double>> values) {
  Bars bars;
  for (auto v : values) bars.push_back(v ? std::optional(Bar{100, 100 + *v, 100, 100, 1}) : std::nullopt);
  return bars;
}

// Highs and lows moving by `step` every candle, two apart, closing in the middle.
Bars trend(int n, double step) {
  Bars bars;
  for (int i = 0; i < n; ++i) {
    double mid = 10 + step * i;
    bars.push_back(Bar{mid, mid + 1, mid - 1, mid, 1});
  }
  return bars;
}

TEST(CandleTrendKernels, TrueRange) {
  Candles c = candles_of({Bar{9, 10, 8, 9, 1}, Bar{11, 12, 10, 11, 1}, null, Bar{11, 12, 10, 11, 1}});
  EXPECT_EQ(observed(true_range_values(c, true)), (Observed{2, 3, null, 2}));
  EXPECT_EQ(observed(true_range_values(c, false)), (Observed{null, 3, null, null}));
}

TEST(CandleTrendKernels, AverageTrueRangeSeedsAgainAfterAGap) {
  EXPECT_EQ(observed(atr_values(candles_of(ranges({2, 4, 6, 8})), 3)),
            (Observed{null, null, 4, 4 + (8 - 4) * (1.0 / 3)}));
  EXPECT_EQ(observed(atr_values(candles_of(ranges({2, 4, 6, null, 3, 3, 6, 9})), 3)),
            (Observed{null, null, 4, null, null, null, 4, 4 + (9 - 4) * (1.0 / 3)}));
}

TEST(CandleTrendKernels, DirectionalMovement) {
  DirectionalValues up = directional_values(candles_of(trend(8, 1)), 3, 2);
  EXPECT_EQ(observed(up.plus_di), (Observed{null, null, null, 50, 50, 50, 50, 50}));
  EXPECT_EQ(observed(up.minus_di), (Observed{null, null, null, 0, 0, 0, 0, 0}));
  EXPECT_EQ(observed(up.adx), (Observed{null, null, null, null, 100, 100, 100, 100}));
  DirectionalValues down = directional_values(candles_of(trend(5, -1)), 3, 2);
  EXPECT_EQ(observed(down.minus_di), (Observed{null, null, null, 50, 50}));
  // A flat market has no range: DI and DX are 0, not unknown.
  DirectionalValues flat = directional_values(candles_of(Bars(5, testing::flat_bar(7))), 2, 2);
  EXPECT_EQ(observed(flat.plus_di), (Observed{null, null, 0, 0, 0}));
  EXPECT_EQ(observed(flat.adx), (Observed{null, null, null, 0, 0}));
}

TEST(CandleTrendKernels, SupertrendStartsDownAndFlipsOnTheClose) {
  // ATR over one candle: its true range. Median 100 and range 2 give the upper band 106.
  Candles c = candles_of({Bar{100, 101, 99, 100, 1}, Bar{109, 110, 108, 109, 1}, null, Bar{100, 101, 99, 100, 1}});
  SupertrendValues st = supertrend_values(c, 1, 3);
  EXPECT_EQ(observed(st.direction), (Observed{1, -1, null, 1}));
  // The close 109 crosses the kept upper band 106: the line moves to the kept lower band 94.
  EXPECT_EQ(observed(st.line), (Observed{106, 94, null, 106}));
}

TEST(CandleTrendKernels, ParabolicSarClimbsUpToTheMaximum) {
  Candles rising = candles_of(trend(8, 1));
  EXPECT_EQ(observed(parabolic_sar_values(rising, 0.02, 0.02, 0.2)),
            (Observed{null, 9.0, 9.0, 9.16, 9.4504, 9.894368, 10.5049312, 11.284339456}));
  EXPECT_EQ(observed(parabolic_sar_values(rising, 0.1, 0.1, 0.25)),
            (Observed{null, 9.0, 9.0, 9.8, 10.850000000000001, 11.887500000000001, 12.915625, 13.93671875}));
  // A run starts its trend on its second candle.
  Candles gaps = candles_of({null, Bar{10, 11, 9, 10, 1}, null, Bar{10, 11, 9, 10, 1}, Bar{11, 12, 10, 11, 1}});
  EXPECT_EQ(observed(parabolic_sar_values(gaps, 0.02, 0.02, 0.2)), (Observed{null, null, null, null, 9.0}));
}

// Random candles: a walk with jumps and sign changes, gaps, flat stretches, signed zeros and candles
// whose high is not above their low.
Candles random_candles(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Bars bars;
  double price = 100;
  for (std::size_t i = 0; i < n; ++i) {
    double kind = unit(random);
    if (kind < 0.03) {
      bars.push_back(null);
    } else if (kind < 0.08 && !bars.empty() && bars.back()) {
      bars.push_back(bars.back());
    } else if (kind < 0.1) {
      double zero = i % 2 == 0 ? -0.0 : 0.0;
      bars.push_back(Bar{zero, zero, -zero, zero, 1});
    } else {
      price += (unit(random) - 0.5) * (kind > 0.98 ? 400 : 4);
      double spread = unit(random) * (kind > 0.95 ? -1 : 2);
      bars.push_back(Bar{price, price + spread, price - spread, price + spread * (unit(random) - 0.5), 1});
    }
  }
  return candles_of(bars);
}

bool same_bits(const Observations& a, const Observations& b) {
  return a.size() == b.size() && std::memcmp(a.values().data(), b.values().data(), a.size() * sizeof(double)) == 0 &&
         std::memcmp(a.known().data(), b.known().data(), a.size()) == 0;
}

// Supertrend computes its true ranges in vector lanes and its bands in SSE2 registers, compiled for
// SSE2 or for AVX2: both give the same bits.
TEST(CandleTrendKernels, SupertrendGivesTheSameBitsOnSseAndAvx) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  internal::LaneWidth chosen = internal::lane_width();
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    Candles c = random_candles(1 + seed * 97, seed);
    for (auto [p, factor] : {std::pair{1, 3.0}, {3, 0.5}, {10, 3.0}, {14, 0.0}}) {
      internal::lane_width() = internal::LaneWidth::sse2;
      SupertrendValues sse = supertrend_values(c, p, factor);
      internal::lane_width() = internal::LaneWidth::avx2;
      SupertrendValues avx = supertrend_values(c, p, factor);
      EXPECT_TRUE(same_bits(sse.line, avx.line)) << "seed " << seed << " p " << p;
      EXPECT_TRUE(same_bits(sse.direction, avx.direction)) << "seed " << seed << " p " << p;
    }
  }
  internal::lane_width() = chosen;
}

}  // namespace
}  // namespace velmar::composition
