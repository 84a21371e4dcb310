#include "composition/internal/rolling_mean.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "composition/internal/lanes.hpp"

namespace velmar::composition {
namespace {

using internal::LaneWidth;

// Values of mixed signs and magnitudes, with signed zeros and huge terms, so that both forms of
// the correction and large corrections occur.
std::vector<double> mixed_values(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    double u = unit(random);
    std::uint64_t kind = random() % 20;
    v[i] = kind == 0 ? 1e15 * u : kind == 1 ? (i % 2 == 0 ? -0.0 : 0.0) : kind == 2 ? 1e-9 * u : 100.0 + u;
  }
  return v;
}

struct Means {
  std::vector<double> out;
  NeumaierSum sum;
};

// The first window added in order, then the steady positions from `from` on.
Means means_from(const std::vector<double>& v, std::size_t p, std::size_t from, bool plain,
                 internal::WindowStep order = internal::WindowStep::remove_then_add) {
  Means m{std::vector<double>(v.size(), 0.0), {}};
  for (std::size_t i = from - p; i < from; ++i) m.sum.add(v[i]);
  if (!plain) {
    internal::rolling_means(v.data(), m.out.data(), from, v.size(), p, m.sum, order);
    return m;
  }
  for (std::size_t i = from; i < v.size(); ++i) {
    if (order == internal::WindowStep::remove_then_add) {
      m.sum.remove(v[i - p]);
      m.sum.add(v[i]);
    } else {
      m.sum.add(v[i]);
      m.sum.remove(v[i - p]);
    }
    m.out[i] = m.sum.total() / static_cast<double>(p);
  }
  return m;
}

bool same_bits(const Means& a, const Means& b) {
  return std::memcmp(a.out.data(), b.out.data(), a.out.size() * sizeof(double)) == 0 &&
         std::memcmp(&a.sum.sum, &b.sum.sum, sizeof(double)) == 0 &&
         std::memcmp(&a.sum.correction, &b.sum.correction, sizeof(double)) == 0;
}

// Every output and the final sum equal the plain loop's bit for bit, on both vector widths, for
// lengths shorter than the pipeline's depth, with leftover positions, and from later starts.
TEST(RollingMean, MatchesThePlainLoopBitForBit) {
  std::vector<LaneWidth> widths = {LaneWidth::sse2};
  if (__builtin_cpu_supports("avx2")) widths.push_back(LaneWidth::avx2);
  LaneWidth chosen = internal::lane_width();
  for (LaneWidth width : widths) {
    internal::lane_width() = width;
    for (std::size_t p : {1u, 2u, 3u, 20u, 97u}) {
      for (std::size_t extra : {0u, 1u, 5u, 31u, 100u, 3001u}) {
        for (std::size_t offset : {0u, 3u}) {
          std::size_t from = p + offset;
          std::vector<double> v = mixed_values(from + extra, p * 1000 + extra);
          EXPECT_TRUE(same_bits(means_from(v, p, from, false), means_from(v, p, from, true)))
              << "width " << static_cast<int>(width) << " p " << p << " extra " << extra << " offset " << offset;
        }
      }
    }
  }
  internal::lane_width() = chosen;
}

// The same with the entering observation added before the leaving one is removed.
TEST(RollingMean, AddFirstMatchesItsPlainLoopBitForBit) {
  std::vector<LaneWidth> widths = {LaneWidth::sse2};
  if (__builtin_cpu_supports("avx2")) widths.push_back(LaneWidth::avx2);
  LaneWidth chosen = internal::lane_width();
  auto add_first = internal::WindowStep::add_then_remove;
  for (LaneWidth width : widths) {
    internal::lane_width() = width;
    for (std::size_t p : {1u, 2u, 20u, 97u}) {
      for (std::size_t extra : {0u, 5u, 31u, 3001u}) {
        std::size_t from = p + 3;
        std::vector<double> v = mixed_values(from + extra, p * 7 + extra);
        EXPECT_TRUE(same_bits(means_from(v, p, from, false, add_first), means_from(v, p, from, true, add_first)))
            << "width " << static_cast<int>(width) << " p " << p << " extra " << extra;
      }
    }
  }
  internal::lane_width() = chosen;
}

}  // namespace
}  // namespace velmar::composition
