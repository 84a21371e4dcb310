#pragma once
// Eight bytes of a text looked at as one word: the high bit of each byte that matches is set.
//   const std::uint64_t w = load_word(p);
//   const std::uint64_t ends = flag_bytes_equal(w, ',') | flag_bytes_equal(w, '\n');
//   if (ends != 0) return p + (std::countr_zero(ends) >> 3);   // the first match
#include <bit>
#include <cstdint>
#include <cstring>

namespace velmar::support {

static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");

inline constexpr std::uint64_t kByteOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kByteHighs = 0x8080808080808080ULL;

// The eight bytes at `p`.
inline std::uint64_t load_word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The bytes of `w` below `n` (n at most 128), flagged: the lowest flag is a true one, flags above it
// may be false. Enough to find the first such byte, or whether there is one.
constexpr std::uint64_t flag_bytes_below(std::uint64_t w, std::uint8_t n) { return (w - kByteOnes * n) & ~w & kByteHighs; }
// The bytes of `w` equal to `c`, flagged as flag_bytes_below flags them.
constexpr std::uint64_t flag_bytes_equal(std::uint64_t w, std::uint8_t c) { return flag_bytes_below(w ^ (kByteOnes * c), 1); }

// The bytes of `w` equal to `c`, each flag a true one: for counting them.
constexpr std::uint64_t bytes_equal_exactly(std::uint64_t w, std::uint8_t c) {
  constexpr std::uint64_t kLows = ~kByteHighs;
  const std::uint64_t x = w ^ (kByteOnes * c);
  return ~(((x & kLows) + kLows) | x) & kByteHighs;
}

}  // namespace velmar::support
