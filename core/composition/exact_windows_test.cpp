#include "composition/internal/exact_windows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "composition/candle_kernels.hpp"
#include "composition/internal/exact_window_kernels.hpp"
#include "composition/internal/lanes.hpp"
#include "composition/series_kernels.hpp"
#include "composition/testing/lane_widths.hpp"

namespace velmar::composition {
namespace {

using internal::Int128;
using internal::LaneWidth;
using internal::round_within;

constexpr Int128 kOne = 1;

// n, a slack, a shift, and the double expected (none: refused).
struct Rounding {
  Int128 n;
  std::uint64_t slack;
  int shift;
  std::optional<double> expected;
};

TEST(RoundWithin, CertifiesOnlyWhatNoRealWithinTheSlackRoundsOtherwise) {
  const Int128 base = kOne << 60;  // the grid is 2^8 around it
  const std::vector<Rounding> cases = {
      {base + 5, 1, 0, 0x1p60},
      {base + 127, 1, 0, 0x1p60},                // one below the midpoint
      {base + 127, 2, 0, std::nullopt},          // the slack reaches it
      {base + 128, 1, 0, std::nullopt},          // on the midpoint
      {base + 129, 1, 0, 0x1p60 + 256},          // above it
      {-(base + 129), 1, 0, -(0x1p60 + 256)},    // the sign
      {(kOne << 61) - 1, 1, 0, 0x1p61},          // rounding up into the next binade
      {base + 5, 1, 100, 0x1p-40},               // the shift scales
      {base + 5, 1, -50, 0x1p110},
      {(kOne << 54) + 1, 1, 0, 0x1p54},          // the finest grid taken: 4
      {(kOne << 54) + 1, 2, 0, std::nullopt},    // the slack reaches the midpoint
      {(kOne << 53) + 1, 1, 0, std::nullopt},    // a grid of 2
      {0, 1, 0, std::nullopt},
      {(kOne << 116) - 1, 1, 0, 0x1p116},        // the coarsest grid taken: 2^63
      {kOne << 116, 1, 0, std::nullopt},
      {base + 5, 1, 2000, std::nullopt},         // not a normal number
  };
  for (const Rounding& c : cases) {
    EXPECT_EQ(round_within(c.n, c.slack, c.shift), c.expected)
        << static_cast<double>(c.n) << " slack " << c.slack << " shift " << c.shift;
  }
}

// Over random integers of every size it takes, a certified rounding is the correctly rounded one,
// and a refused one lies within the slack of a midpoint, or has a grid finer than four slacks.
TEST(RoundWithin, AgreesWithTheCorrectlyRoundedConversion) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 20'000; ++i) {
    int length = 55 + static_cast<int>(random() % 62);
    Int128 bits = static_cast<Int128>(random()) << 64 | random();
    Int128 n = (kOne << (length - 1)) | (bits & ((kOne << (length - 1)) - 1));
    // Many on or next to a midpoint.
    Int128 grid = kOne << (length - 53);
    if (i % 3 == 0) n = (n & ~(grid - 1)) + grid / 2 + static_cast<Int128>(random() % 5) - 2;
    if (i % 2 == 0) n = -n;
    std::uint64_t slack = 1 + random() % 3;
    std::optional<double> rounded = round_within(n, slack, 7);
    Int128 magnitude = n < 0 ? -n : n;
    Int128 from_midpoint = (magnitude & (grid - 1)) - grid / 2;
    bool near = (from_midpoint < 0 ? -from_midpoint : from_midpoint) < static_cast<Int128>(slack);
    ASSERT_EQ(rounded.has_value(), !near && grid >= 4 * static_cast<Int128>(slack)) << i;
    if (rounded) {
      EXPECT_EQ(*rounded, std::ldexp(static_cast<double>(n), -7)) << i;
    }
  }
}

// Four at a time, the lanes round as round_within does, and refuse only what it refuses or what
// is negative.
TEST(RoundWithin, FourLanesRoundAsOne) {
  if (internal::lane_width() != LaneWidth::avx2) GTEST_SKIP() << "no AVX2";
  std::mt19937_64 random(12);
  for (int i = 0; i < 5'000; ++i) {
    std::array<Int128, 4> n;
    internal::Words high;
    internal::Words low;
    for (std::size_t l = 0; l < 4; ++l) {
      int length = 50 + static_cast<int>(random() % 70);
      if (random() % 4 == 0) length = 52 + static_cast<int>(random() % 14);  // near 2^54 and 2^64
      Int128 bits = static_cast<Int128>(random()) << 64 | random();
      n[l] = (kOne << (length - 1)) | (bits & ((kOne << (length - 1)) - 1));
      Int128 grid = kOne << std::max(1, length - 53);
      if (random() % 3 == 0) n[l] = (n[l] & ~(grid - 1)) + grid / 2 + static_cast<Int128>(random() % 3) - 1;
      high[l] = static_cast<std::uint64_t>(n[l] >> 64);
      low[l] = static_cast<std::uint64_t>(n[l]);
    }
    std::uint64_t slack = 1 + random() % 2;
    int shift = static_cast<int>(random() % 200) - 100;
    std::uint32_t refused = 0;
    // Vectors of four words pass between functions compiled for AVX2 only.
    std::array<std::uint64_t, 4> rounded;
    auto body = [&](auto) {
      internal::Words words = internal::round_within_lanes(high, low, slack, shift, refused);
      std::memcpy(rounded.data(), &words, sizeof words);
      return 0;
    };
    internal::with_avx2(body);
    for (std::size_t l = 0; l < 4; ++l) {
      std::optional<double> one = round_within(n[l], slack, shift);
      bool in_range = n[l] >= (kOne << 54) && n[l] < (kOne << 116);
      if ((refused >> l & 1) != 0) {
        EXPECT_FALSE(one) << i << " lane " << l;
      } else {
        ASSERT_TRUE(one) << i << " lane " << l;
        EXPECT_EQ(std::bit_cast<double>(rounded[l]), *one) << i << " lane " << l;
        EXPECT_TRUE(in_range) << i << " lane " << l;
      }
    }
  }
}

TEST(TileScales, ScaleOfEachTile) {
  const std::size_t n = 2 * internal::TileScales::kWindows;
  std::vector<double> v(n, 100.0);
  v[3] = 1.5;  // the finest ulp: 2^-52
  v[4] = 0.0;
  internal::TileScales scales(v.data(), n, 10);
  const internal::FixedScale* first = scales.of_window(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->shift, 52);
  EXPECT_EQ(first->bits, 59);  // 100 < 2^7
  EXPECT_EQ(internal::to_fixed(1.5, *first), std::int64_t{3} << 51);

  std::vector<std::pair<std::string, double>> refused = {{"infinite", INFINITY},  {"not a number", NAN},
                                                         {"subnormal", 1e-310},   {"tiny", 1e-280},
                                                         {"huge", 1e280},         {"far apart", 1e5},
                                                         {"huge negative", -1e280}, {"negative NaN", -NAN}};
  for (const auto& [name, value] : refused) {
    std::vector<double> w(n, 100.0);
    // Beyond the positions of the first tile's windows.
    w[n - 5] = value;
    if (name == "far apart") w[n - 6] = 1e-3;
    internal::TileScales tiles(w.data(), n, 10);
    EXPECT_NE(tiles.of_tile(0), nullptr) << name;
    EXPECT_EQ(tiles.of_tile(1), nullptr) << name;
  }
  std::vector<double> zeros(100, 0.0);
  ASSERT_NE(internal::TileScales(zeros.data(), zeros.size(), 10).of_window(0), nullptr);
}

// Series on which windows take the exact sums, fall back to the compensated ones, or mix both.
std::vector<std::pair<std::string, Observations>> series() {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(-0.5, 0.5);
  auto walk = [&](double start, double step, std::size_t n) {
    std::vector<double> v(n);
    double x = start;
    for (double& e : v) e = x += step * unit(random);
    return v;
  };
  std::vector<std::pair<std::string, Observations>> out;
  out.emplace_back("calm", Observations(walk(100, 0.1, 3000)));
  // Negative totals, which the lanes leave to the scalar rounding.
  out.emplace_back("calm below zero", Observations(walk(-100, 0.1, 3000)));
  // Across powers of two, down to where windows of far apart values make x - m inexact.
  std::vector<double> wild = walk(64, 2, 3000);
  for (double& x : wild) x = std::abs(x) + 0.25;
  out.emplace_back("wild", Observations(wild));
  // Quarters: exact sums with few bits, on midpoints of the grid often.
  std::vector<double> quarters(3000);
  for (std::size_t i = 0; i < quarters.size(); ++i) quarters[i] = 1000 + 0.25 * static_cast<double>(random() % 9);
  out.emplace_back("quarters", Observations(quarters));
  // Both signs and magnitudes far apart: the compensated sums throughout.
  std::vector<double> mixed = walk(0, 1, 3000);
  for (std::size_t i = 0; i < mixed.size(); i += 7) mixed[i] *= 1e12;
  out.emplace_back("mixed", Observations(mixed));
  // Flat stretches, and gaps.
  std::vector<double> flat = walk(50, 0.1, 3000);
  for (std::size_t i = 1000; i < 1600; ++i) flat[i] = 50.125;
  Observations gapped(flat);
  for (std::size_t i = 0; i < gapped.size(); i += 331) gapped.set_unknown(i);
  out.emplace_back("flat and gaps", gapped);
  // Far from 1 both ways, on either side of where squares and their errors stay normal numbers.
  for (double scale : {1e140, 1e150, 1e-140, 1e-150}) {
    std::vector<double> scaled = walk(100, 0.1, 1500);
    for (double& x : scaled) x *= scale;
    out.emplace_back("scaled by " + std::to_string(scale), Observations(scaled));
  }
  // Near the floor of 1, where windows hold values below half their mean.
  std::vector<double> floor = walk(3, 1, 3000);
  for (double& x : floor) x = std::max(1.0, x);
  out.emplace_back("floor", Observations(floor));
  return out;
}


// With AVX2 the long windows take exact sums where they certify; SSE2 vectors have no FMA and
// take the compensated sums everywhere. Both give the same bits.
TEST(ExactWindowKernels, GiveTheBitsOfTheCompensatedSums) {
  if (internal::lane_width() != LaneWidth::avx2) GTEST_SKIP() << "no AVX2 with FMA";
  using Kernel = std::function<Observations(const Observations&, std::size_t)>;
  auto statistic = [](WindowStatistic s) {
    return [s](const Observations& v, std::size_t p) { return window_statistic_values(v, p, s); };
  };
  const std::vector<std::pair<std::string, Kernel>> kernels = {
      {"wma", weighted_mean_values},
      {"stdev", statistic(WindowStatistic::stdev)},
      {"linreg_end", statistic(WindowStatistic::linreg_end)},
      {"linreg_slope", statistic(WindowStatistic::linreg_slope)},
      {"cci", cci_values},
  };
  for (const auto& [data, values] : series()) {
    for (const auto& [name, kernel] : kernels) {
      for (std::size_t p : {63u, 64u, 80u, 81u, 128u, 129u, 200u, 257u}) {
        Observations exact = testing::with_width(LaneWidth::avx2, [&] { return kernel(values, p); });
        Observations compensated = testing::with_width(LaneWidth::sse2, [&] { return kernel(values, p); });
        EXPECT_TRUE(exact.same_bits(compensated)) << name << " p=" << p << " on " << data;
      }
    }
  }
}

// The exact sums certify nearly every window of a calm series, means, weighted means and
// deviations, so the test above compares them.
TEST(ExactWindowKernels, CertifyTheWindowsOfACalmSeries) {
  if (internal::lane_width() != LaneWidth::avx2) GTEST_SKIP() << "no AVX2 with FMA";
  const Observations calm = series()[0].second;
  const double* v = calm.values().data();
  constexpr std::size_t p = 200;
  // Groups of four vectors and of eight, as the kernels take them.
  auto certify = [&](auto group) {
    using Group = decltype(group);
    std::size_t groups = 0;
    std::size_t taken = 0;
    std::size_t singles = 0;
    std::size_t compensated = 0;
    std::size_t deviations_left = 0;
    internal::ExactWeightedMeans weighted(v, calm.size(), p);
    internal::ExactMeans means(v, calm.size(), p);
    internal::ExactDeviations deviations(v, calm.size(), p);
    auto none = [&] { return ++compensated, std::array<internal::Quad, Group::vectors>{}; };
    auto body = [&](auto) {
      for (std::size_t first = 0; first + Group::windows + p <= calm.size(); first += Group::windows) {
        ++groups;
        typename Group::Results r;
        taken += weighted.means(Group{}, first, 1.0, r, [&](std::size_t) { return ++singles, 0.0; });
        means.means(Group{}, first, none);
        auto window_means = deviations.means().means(Group{}, first, none);
        deviations_left += static_cast<std::size_t>(std::popcount(deviations.deviations(Group{}, first, window_means, r)));
      }
      return 0;
    };
    internal::with_avx2(body);
    EXPECT_EQ(taken, groups) << Group::vectors;
    EXPECT_LT(singles, groups * Group::windows / 256) << Group::vectors;
    EXPECT_EQ(compensated, 0u) << Group::vectors;
    EXPECT_LT(deviations_left, groups * Group::windows / 16) << Group::vectors;
  };
  certify(internal::Consecutive<internal::Quad, 4>{});
  certify(internal::Consecutive<internal::Quad, 8>{});
}

}  // namespace
}  // namespace velmar::composition
