#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "composition/candle_kernels.hpp"
#include "composition/series_kernels.hpp"
#include "composition/testing/series_fixture.hpp"

namespace velmar::composition {
namespace {

using testing::Observed;
using testing::observed;

// Prices with unknowns and a flat stretch, then values around zero that change sign (with a -0.0),
// so that windows of every kind meet gaps, flat windows and both signs.
Observations mixed(std::size_t n) {
  Observed values;
  for (std::size_t i = 0; i < n; ++i) {
    double x = static_cast<double>(i);
    if (i % 13 == 7 || i == 31) {
      values.push_back(std::nullopt);
    } else if (i >= 40 && i < 52) {
      values.push_back(0.1);
    } else if (i == 70) {
      values.push_back(-0.0);
    } else if (i >= 60) {
      values.push_back(std::sin(x) * 3 - 0.5);
    } else {
      values.push_back(100 + std::sin(x) * 10 + static_cast<double>(i % 5) * 0.3);
    }
  }
  return Observations::from(std::span<const std::optional<double>>(values));
}

using WindowKernel = std::function<Observations(const Observations&, std::size_t)>;

struct KernelCase {
  std::string name;
  WindowKernel kernel;
};

// Each window of a long list, computed among its neighbours, equals the same window computed alone.
TEST(WindowKernels, WindowAmongNeighboursEqualsWindowAlone) {
  auto statistic = [](WindowStatistic s) {
    return [s](const Observations& v, std::size_t p) { return window_statistic_values(v, p, s); };
  };
  std::vector<KernelCase> cases = {
      {"wma", weighted_mean_values},
      {"stdev", statistic(WindowStatistic::stdev)},
      {"linreg_end", statistic(WindowStatistic::linreg_end)},
      {"linreg_slope", statistic(WindowStatistic::linreg_slope)},
      {"max", statistic(WindowStatistic::max)},
      {"cci", cci_values},
      {"sum", window_sum_values},
      {"sum_ratio", [](const Observations& v, std::size_t p) { return window_sum_ratio_values(v, v, p); }},
  };
  Observations values = mixed(96);
  for (const KernelCase& c : cases) {
    for (std::size_t p : {1u, 2u, 3u, 8u, 9u, 17u}) {
      Observed all = observed(c.kernel(values, p));
      for (std::size_t t = p - 1; t < values.size(); ++t) {
        Observations alone = Observations::unknown(p);
        for (std::size_t i = 0; i < p; ++i) {
          if (values.is_known(t + 1 - p + i)) alone.set(i, values.values()[t + 1 - p + i]);
        }
        std::optional<double> expected = observed(c.kernel(alone, p)).back();
        ASSERT_EQ(all[t].has_value(), expected.has_value()) << c.name << " p=" << p << " t=" << t;
        if (expected) {
          EXPECT_EQ(std::signbit(*all[t]), std::signbit(*expected)) << c.name << " p=" << p << " t=" << t;
          EXPECT_EQ(*all[t], *expected) << c.name << " p=" << p << " t=" << t;
        }
      }
    }
  }
}

// The trailing extreme is the newest of the window's elements equal to it, which decides the sign
// of a zero among -0.0 and +0.0, across block boundaries of every width.
TEST(WindowKernels, ExtremeIsTheNewestEqualElement) {
  std::vector<std::optional<double>> pattern = {0.0, -0.0, 1.0,  -0.0, std::nullopt, 0.0,  0.0, -0.0, -1.0,
                                                2.0, 2.0,  -0.0, 0.0,  -0.0,         -2.0, 0.0, -0.0};
  Observed values;
  for (std::size_t i = 0; i < 5 * pattern.size(); ++i) values.push_back(pattern[(i * 7) % pattern.size()]);
  Observations list = Observations::from(std::span<const std::optional<double>>(values));
  for (WindowStatistic s : {WindowStatistic::max, WindowStatistic::min}) {
    for (std::size_t p : {1u, 2u, 3u, 4u, 5u, 7u, 16u}) {
      Observed got = observed(window_statistic_values(list, p, s));
      for (std::size_t t = 0; t < values.size(); ++t) {
        std::optional<double> expected;
        for (std::size_t i = t + 1 - std::min(p, t + 1); t + 1 >= p && i <= t; ++i) {
          if (!values[i]) {
            expected.reset();
            break;
          }
          bool newer_wins =
              !expected || (s == WindowStatistic::max ? *values[i] >= *expected : *values[i] <= *expected);
          if (newer_wins) expected = values[i];
        }
        ASSERT_EQ(got[t].has_value(), expected.has_value()) << "p=" << p << " t=" << t;
        if (expected) {
          EXPECT_EQ(*got[t], *expected) << "p=" << p << " t=" << t;
          EXPECT_EQ(std::signbit(*got[t]), std::signbit(*expected)) << "p=" << p << " t=" << t;
        }
      }
    }
  }
}

// A flat window deviates by exactly 0 even where its compensated mean is not exactly its value.
TEST(WindowKernels, FlatWindowsHaveNoDeviation) {
  // The compensated mean of six times 0.1 is 0.10000000000000002.
  Observations flat({0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
  EXPECT_EQ(observed(window_statistic_values(flat, 6, WindowStatistic::stdev)).back(), 0.0);
  EXPECT_EQ(observed(cci_values(flat, 6)).back(), std::nullopt);
}

// Values known from some position on take the trailing mean's rolling path; one unknown at the end
// sends the same values through its counting path, whose means before the gap are the same bits.
TEST(WindowKernels, TrailingMeanOfKnownValuesEqualsItsCountingPath) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (std::size_t p : {1u, 2u, 3u, 20u, 33u}) {
    for (std::size_t leading : {0u, 1u, 6u}) {
      std::size_t n = 700;
      Observations rolling = Observations::unknown(n);
      for (std::size_t i = leading; i < n; ++i) {
        std::uint64_t kind = random() % 16;
        double u = unit(random);
        rolling.set(i, kind == 0 ? 1e300 * u : kind == 1 ? (i % 2 == 0 ? -0.0 : 0.0) : kind == 2 ? 1e-9 * u : 100 + u);
      }
      Observations counting = rolling;
      counting.set_unknown(n - 1);
      Observations fast = trailing_mean_values(rolling, p);
      Observations plain = trailing_mean_values(counting, p);
      EXPECT_EQ(std::memcmp(fast.values().data(), plain.values().data(), (n - 1) * sizeof(double)), 0)
          << "p=" << p << " leading=" << leading;
      EXPECT_EQ(std::memcmp(fast.known().data(), plain.known().data(), n - 1), 0)
          << "p=" << p << " leading=" << leading;
    }
  }
}

}  // namespace
}  // namespace velmar::composition
