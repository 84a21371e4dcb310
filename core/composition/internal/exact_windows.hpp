#pragma once
// Trailing windows summed exactly: their values as integers at a power-of-two scale shared by a
// tile of windows, and the rounding of an exact sum that every real number within a slack of it
// also gets. A compensated sum whose error is bounded by that slack then has the bits of the
// rounded exact sum, however the exact sum was found.
//   TileScales scales(v, n, p);
//   const FixedScale* scale = scales.of_window(w);        // null: not every value fits
//   std::optional<double> total = round_within(exact, slack, scale->shift);
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "composition/internal/lanes.hpp"

namespace velmar::composition::internal {

using Int128 = __int128;

// Every value of a tile is X · 2^-shift with X an integer, |X| < 2^bits; `factor` is 2^shift.
struct FixedScale {
  int shift = 0;
  int bits = 0;
  double factor = 1;
};

// X for a value of the tile; exact.
[[nodiscard]] inline std::int64_t to_fixed(double x, const FixedScale& scale) {
  return static_cast<std::int64_t>(x * scale.factor);
}

// The scales of the tiles of kWindows consecutive windows of `width` positions over v[0 .. n).
// A tile has one when its values are finite, zero or at least 2^-900 in magnitude, at most
// 2^900, and within 2^9 of one another (zeros aside), so that |X| < 2^62.
class TileScales {
 public:
  static constexpr std::size_t kWindows = 1024;

  TileScales(const double* v, std::size_t n, std::size_t width);

  [[nodiscard]] static std::size_t tile_of(std::size_t window) { return window / kWindows; }
  [[nodiscard]] const FixedScale* of_tile(std::size_t tile) const {
    return tile < scales_.size() && scales_[tile] ? &*scales_[tile] : nullptr;
  }
  [[nodiscard]] const FixedScale* of_window(std::size_t window) const { return of_tile(tile_of(window)); }

 private:
  std::vector<std::optional<FixedScale>> scales_;
};

// fl(n · 2^-shift) when every real less than `slack` from n rounds to the same double as n, and
// 2^54 ≤ |n| < 2^116, so that the grid around n is coarser than the integers and finer than 2^64;
// none otherwise, or when the result would not be a normal number. 1 ≤ `slack` < 2^60: a slack of
// 1 refuses only an n on a midpoint between two doubles.
[[nodiscard]] inline std::optional<double> round_within(Int128 n, std::uint64_t slack, int shift) {
  using U128 = unsigned __int128;
  Int128 sign = n >> 127;  // all ones when negative
  auto a = static_cast<U128>((n ^ sign) - sign);
  auto high = static_cast<std::uint64_t>(a >> 64);
  auto low = static_cast<std::uint64_t>(a);
  int length = high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
  // The grid is 2^s around n; its midpoints lie half a grid from its points.
  int s = length - 53;
  int exponent = s - shift;
  if (s < 2 || s > 63 || exponent < -1000 || exponent > 900) return std::nullopt;
  std::uint64_t grid = std::uint64_t{1} << s;
  std::uint64_t r = low & (grid - 1);
  std::uint64_t half = grid >> 1;
  std::uint64_t from_midpoint = r > half ? r - half : half - r;
  // Within the slack of a midpoint, or a slack that reaches the midpoints of the binade below,
  // which lie a quarter of the grid below its lowest point.
  if (from_midpoint < slack || grid < 4 * slack) return std::nullopt;
  // m · 2^exponent with 2^52 ≤ m ≤ 2^53: a carry out of the mantissa raises the exponent.
  std::uint64_t m = ((high << 1) << (63 - s) | low >> s) + (r > half ? 1 : 0);
  std::uint64_t bits = (static_cast<std::uint64_t>(1074 + exponent) << 52) + m;
  return std::bit_cast<double>(bits | (static_cast<std::uint64_t>(sign) << 63));
}

// round_within for four integers, each given by its high and low 64-bit words, with one slack
// and shift, where 2^54 ≤ n < 2^116: their doubles, and a bit set for each lane that is outside
// that range, within the slack of a midpoint, or not normal, whose double is then 0.
typedef std::uint64_t Words __attribute__((vector_size(32)));
typedef std::int64_t SignedWords __attribute__((vector_size(32)));
[[gnu::target("avx2")]] [[nodiscard]] inline Words round_within_lanes(Words high, Words low, std::uint64_t slack,
                                                                      int shift, std::uint32_t& refused) {
  const Words one = {1, 1, 1, 1};
  auto signed_words = [](const Words& w) { return __builtin_bit_cast(SignedWords, w); };
  // Below 2^52 a word converts to a double exactly, whose exponent gives its length: the high
  // word's, or the low one's without its last 12 bits when the high word is 0.
  const Words magic = {0x4330'0000'0000'0000ULL, 0x4330'0000'0000'0000ULL, 0x4330'0000'0000'0000ULL,
                       0x4330'0000'0000'0000ULL};
  auto as_doubles = [](const Words& w) { return __builtin_bit_cast(Quad, w); };
  SignedWords high_zero = signed_words(high) == SignedWords{};
  Words top = high_zero ? low >> 12 : high;
  Words exponent = __builtin_bit_cast(Words, as_doubles(top | magic) - as_doubles(magic)) >> 52;
  // s = length(n) - 53 = (exponent - 1023 + 1) + (64 or 12) - 53.
  SignedWords length_s = signed_words(exponent) - (high_zero ? SignedWords{1063, 1063, 1063, 1063}
                                                             : SignedWords{1011, 1011, 1011, 1011});
  auto bad = signed_words(high) < SignedWords{} ||
             signed_words(high) >= SignedWords{1LL << 52, 1LL << 52, 1LL << 52, 1LL << 52} ||
             length_s < SignedWords{2, 2, 2, 2};
  // Shifts stay within the words where the lane is refused anyway.
  Words s = __builtin_bit_cast(Words, bad ? SignedWords{2, 2, 2, 2} : length_s);
  Words grid = one << s;
  Words r = low & (grid - one);
  Words half = grid >> 1;
  SignedWords above = signed_words(r) > signed_words(half);
  Words from_midpoint = above ? r - half : half - r;
  Words gap = Words{slack, slack, slack, slack};
  // A grid of 2^63 (negative as a signed word) exceeds every slack.
  bad = bad || signed_words(from_midpoint) < signed_words(gap) ||
        (signed_words(grid) > SignedWords{} && signed_words(grid) < signed_words(gap << 2));
  // m · 2^(s - shift), the exponent within the normal range.
  SignedWords e = signed_words(s) - SignedWords{shift, shift, shift, shift};
  bad = bad || e < SignedWords{-1000, -1000, -1000, -1000} || e > SignedWords{900, 900, 900, 900};
  Words m = ((high << 1) << (Words{63, 63, 63, 63} - s) | low >> s) - __builtin_bit_cast(Words, above);
  Words bits = (__builtin_bit_cast(Words, e + SignedWords{1074, 1074, 1074, 1074}) << 52) + m;
  refused = static_cast<std::uint32_t>(_mm256_movemask_pd(__builtin_bit_cast(__m256d, bad)));
  return bits & ~__builtin_bit_cast(Words, bad);
}

// A bound on the rounding error of a sum of `terms` terms added one after the other, relative to
// the sum of their magnitudes: γ(terms - 1) = (terms - 1)·u / (1 - (terms - 1)·u), u = 2^-53.
[[nodiscard]] double summation_error(std::size_t terms);

// The least integer above a non-negative bound, as a slack; at least 2^60 for one that
// round_within cannot certify.
[[nodiscard]] std::uint64_t slack_above(double bound);

}  // namespace velmar::composition::internal
