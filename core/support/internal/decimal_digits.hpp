#pragma once
// The decimal digits of an unsigned integer: two at a time from a table of pairs, or eight at a
// time computed in the lanes of one 64-bit word.
//   char buf[20];
//   const int n = decimal_length(40512);   // 5
//   write_decimal_digits(40512, n, buf);   // "40512"
//   seventeen_digits(40512 * 1'000'000'000'000).rest_low    // the bytes of "05120000"
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace velmar::support::internal {

inline constexpr std::array<std::uint64_t, 20> kPowersOf10 = [] {
  std::array<std::uint64_t, 20> p{};
  std::uint64_t x = 1;
  for (auto& e : p) {
    e = x;
    x *= 10;
  }
  return p;
}();

// The count of decimal digits of v (1 for 0).
constexpr int decimal_length(std::uint64_t v) {
  // floor(log10(2^width)) approximated by width·1233 / 4096, then corrected by one comparison;
  // setting the low bit never crosses a power of ten and counts 0 as one digit.
  const std::uint64_t u = v | 1;
  const int t = (std::bit_width(u) * 1233) >> 12;
  return t - (u < kPowersOf10[static_cast<unsigned>(t)]) + 1;
}

inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal_length(v) digits of v at out; `length` is that count.
inline void write_decimal_digits(std::uint64_t v, int length, char* out) {
  char* p = out + length;
  while (v >= 100'000'000) {
    auto low = static_cast<std::uint32_t>(v % 100'000'000);
    v /= 100'000'000;
    for (int i = 0; i < 4; ++i) {
      p -= 2;
      std::memcpy(p, kDigitPairs + 2 * (low % 100), 2);
      low /= 100;
    }
  }
  auto w = static_cast<std::uint32_t>(v);
  while (w >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (w % 100), 2);
    w /= 100;
  }
  if (w >= 10) {
    std::memcpy(p - 2, kDigitPairs + 2 * w, 2);
  } else {
    p[-1] = static_cast<char>('0' + w);
  }
}

static_assert(std::endian::native == std::endian::little, "eight_digits stores its first digit in the lowest byte");

// The eight digits of v < 10^8 (leading zeros kept) as ASCII bytes, the first in the lowest byte.
constexpr std::uint64_t eight_digits(std::uint32_t v) {
  // Two lanes of 32 bits get v / 10^4 and v % 10^4, then four lanes of 16 bits the pairs, then eight
  // bytes the digits. A lane u = 100q + r becomes q + r·2^16 as u·2^16 + q·(1 - 100·2^16), and so
  // on: one multiplication a step. x·10486 >> 20 is x / 100 below 10^4, x·103 >> 10 is x / 10 below 100.
  const std::uint64_t q4 = (std::uint64_t{v} * 0xD1B7'1759) >> 45;  // v / 10^4
  std::uint64_t x = (std::uint64_t{v} << 32) + q4 * (1 - (std::uint64_t{10'000} << 32));
  const std::uint64_t q2 = ((x * 10'486) >> 20) & 0x0000'007F'0000'007FULL;
  x = (x << 16) + q2 * (1 - (std::uint64_t{100} << 16));
  const std::uint64_t q1 = ((x * 103) >> 10) & 0x000F'000F'000F'000FULL;
  x = (x << 8) + q1 * (1 - (std::uint64_t{10} << 8));
  return x | 0x3030'3030'3030'3030ULL;
}

// The 17 digits of v in [10^16, 10^17): the first, then the next sixteen as ASCII bytes (first in
// the lowest byte of `rest_low`), and the count of zeros they end in (at most 16).
struct SeventeenDigits {
  char first;
  std::uint64_t rest_low;   // digits 1 … 8
  std::uint64_t rest_high;  // digits 9 … 16
  int trailing_zeros;
};
constexpr SeventeenDigits seventeen_digits(std::uint64_t v) {
  // The three quotients come from v each, not one from another: a shorter chain of multiplications.
  const std::uint64_t first = v / 10'000'000'000'000'000;
  const std::uint64_t upper = v / 100'000'000;  // the first nine digits
  const std::uint64_t a = eight_digits(static_cast<std::uint32_t>(upper - first * 100'000'000));
  const std::uint64_t b = eight_digits(static_cast<std::uint32_t>(v - upper * 100'000'000));
  // A '0' byte is zero after the xor; the last digit is the highest byte.
  const std::uint64_t za = a ^ 0x3030'3030'3030'3030ULL;
  const std::uint64_t zb = b ^ 0x3030'3030'3030'3030ULL;
  const int zeros = zb != 0 ? std::countl_zero(zb) / 8 : za != 0 ? 8 + std::countl_zero(za) / 8 : 16;
  return {static_cast<char>('0' + first), a, b, zeros};
}

}  // namespace velmar::support::internal
