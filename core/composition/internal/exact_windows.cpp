#include "composition/internal/exact_windows.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace velmar::composition::internal {

namespace {

constexpr int kExponentBias = 1023;
// Exponent fields of the smallest and largest magnitudes a tile takes: 2^-900 and 2^901.
constexpr std::uint32_t kLowestField = kExponentBias - 900;
constexpr std::uint32_t kHighestField = kExponentBias + 900;
// Binades between a tile's smallest and largest non-zero magnitudes, so that |X| < 2^62.
constexpr int kMostSpread = 9;
constexpr std::size_t kChunk = 256;

// The exponent fields of the smallest and the largest non-zero magnitude of a block of values; a
// block of zeros has low > high.
struct Fields {
  std::uint32_t low = 2047;
  std::uint32_t high = 0;

  void merge(const Fields& other) {
    low = std::min(low, other.low);
    high = std::max(high, other.high);
  }
};

// The fields of v[0 .. count), from the least non-zero and the largest magnitude, whose bit
// patterns order as the magnitudes do: a NaN counts as the largest, and only zeros leave the
// least infinite. In blocks that the compiler vectorises.
Fields fields_of(const double* v, std::size_t count) {
  constexpr std::size_t kLanes = 8;
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  std::array<double, kLanes> least;
  std::array<double, kLanes> largest;
  least.fill(kInfinity);
  largest.fill(0);
  auto fold = [&](std::size_t lane, double x) {
    double magnitude = std::abs(x);
    double nonzero = magnitude == 0 ? kInfinity : magnitude;
    least[lane] = nonzero < least[lane] ? nonzero : least[lane];
    largest[lane] = magnitude <= largest[lane] ? largest[lane] : magnitude;
  };
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (std::size_t k = 0; k < kLanes; ++k) fold(k, v[i + k]);
  }
  for (; i < count; ++i) fold(0, v[i]);
  Fields out;
  auto field = [](double magnitude) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(magnitude) >> 52); };
  for (std::size_t k = 0; k < kLanes; ++k) out.merge({field(least[k]), field(largest[k])});
  return out;
}

std::optional<FixedScale> scale_of(const Fields& f) {
  if (f.low > f.high) return FixedScale{};  // all zeros
  if (f.low < kLowestField || f.high > kHighestField || static_cast<int>(f.high - f.low) > kMostSpread) {
    return std::nullopt;
  }
  int shift = 1075 - static_cast<int>(f.low);
  return FixedScale{shift, static_cast<int>(f.high - f.low) + 53, std::ldexp(1.0, shift)};
}

}  // namespace

TileScales::TileScales(const double* v, std::size_t n, std::size_t width) {
  if (width == 0 || n < width) return;
  std::vector<Fields> chunks((n + kChunk - 1) / kChunk);
  for (std::size_t c = 0; c < chunks.size(); ++c) chunks[c] = fields_of(v + c * kChunk, std::min(kChunk, n - c * kChunk));
  std::size_t windows = n - width + 1;
  scales_.resize((windows + kWindows - 1) / kWindows);
  for (std::size_t t = 0; t < scales_.size(); ++t) {
    std::size_t first = t * kWindows;
    std::size_t last = std::min(windows, first + kWindows) + width - 1;  // one past the tile's last position
    Fields f;
    for (std::size_t c = first / kChunk; c * kChunk < last; ++c) f.merge(chunks[c]);
    scales_[t] = scale_of(f);
  }
}

double summation_error(std::size_t terms) {
  if (terms < 2) return 0;
  double k = static_cast<double>(terms - 1) * 0x1p-53;
  return k / (1 - k);
}

std::uint64_t slack_above(double bound) {
  if (!(bound < 0x1p60)) return std::uint64_t{1} << 60;
  return static_cast<std::uint64_t>(bound) + 1;
}

}  // namespace velmar::composition::internal
