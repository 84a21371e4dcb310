#pragma once
// The shortest decimal that reads back to a double: of the decimals with fewest significant digits
// inside the double's rounding interval (round to nearest, ties to even), the one closest to it, a
// tie going to the even digit. Computed by J. Jeon's Dragonbox method ("Dragonbox: A New
// Floating-Point Binary-to-Decimal Conversion Algorithm", 2020) with the table of pow10_table.hpp;
// the common cases are inline here, without branches, the rest in shortest_double.cpp.
//   const Decimal64 d = shortest_double(0.3);   // 3·10^-1
//   const Decimal64 e = shortest_double(1e21);  // 1000·10^18: the significand may end in zeros
#include <bit>
#include <cstdint>

#include "support/internal/pow10_table.hpp"

namespace velmar::support::internal {

// significand × 10^exponent; the significand is below 10^17 and may end in zeros.
struct Decimal64 {
  std::uint64_t significand = 0;
  int exponent = 0;
};

namespace shortest_detail {

__extension__ typedef unsigned __int128 u128;

inline constexpr int kSignificandBits = 52;
inline constexpr int kMinExponent = -1074;  // of the last place of a subnormal, and of the smallest normal
inline constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kSignificandBits;

// κ: the symmetric case scales the interval to a width in [10^κ, 10^(κ+1)).
inline constexpr int kKappa = 2;
inline constexpr std::uint64_t kBigDivisor = 1000;   // 10^(κ+1)
inline constexpr std::uint64_t kSmallDivisor = 100;  // 10^κ

// floor(log10(2^e)) for the exponents of doubles.
constexpr int floor_log10_pow2(int e) { return static_cast<int>((e * 661'971'961'083LL) >> 41); }

// The bits from 128 up of x·phi (a 192-bit product), and whether bits 64…127 are all zero.
struct Upper {
  std::uint64_t integer;
  bool is_integer;
};
inline Upper multiply_upper(std::uint64_t x, const Pow10& phi) {
  const u128 high = static_cast<u128>(x) * phi.hi;
  const u128 upper = high + static_cast<std::uint64_t>((static_cast<u128>(x) * phi.lo) >> 64);
  return {static_cast<std::uint64_t>(upper >> 64), static_cast<std::uint64_t>(upper) == 0};
}

// Every case, the rare ones included, with branches; v positive and finite.
[[nodiscard]] Decimal64 shortest_with_every_case(double v);

}  // namespace shortest_detail

// v positive and finite. The interval [(2f - 1)·2^(e-1), (2f + 1)·2^(e-1)] of v = f·2^e is scaled
// by 10^k, k = κ - floor(log10(2^e)), to a width δ in [10^κ, 10^(κ+1)); z is its right end, so
// scaled, and s, r are z's quotient and remainder by 10^(κ+1). r < δ takes s·10^(κ+1), the one
// multiple of 10^(κ+1) that may lie inside; r > δ the multiple of 10^κ nearest to v, always inside.
// Both are worked out and one kept by a mask, as a branch on them would follow the data and be
// mispredicted. A power of two, r = δ, r = 0 with a whole z, and a nearest multiple that the floors
// of z and δ may have put one off go the long way.
inline Decimal64 shortest_double(double v) {
  using namespace shortest_detail;
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t fraction = bits & (kHiddenBit - 1);
  const auto biased = static_cast<int>(bits >> kSignificandBits);
  if (fraction == 0) [[unlikely]]
    return shortest_with_every_case(v);
  const bool normal = biased != 0;
  const std::uint64_t f = fraction | (normal ? kHiddenBit : 0);
  const int e = normal ? biased - 1075 : kMinExponent;

  const int minus_k = floor_log10_pow2(e) - kKappa;
  const Pow10 phi = pow10_entry(-minus_k);
  const int beta = e + floor_log2_pow10(-minus_k);
  const Upper z = multiply_upper(((f << 1) | 1) << beta, phi);
  const std::uint64_t delta = phi.hi >> (63 - beta);
  const std::uint64_t s = z.integer / kBigDivisor;
  const std::uint64_t r = z.integer - kBigDivisor * s;

  // The nearest multiple of 10^κ to v·10^k = z - δ/2 is (z - δ/2 + 10^κ/2) / 10^κ rounded down.
  const bool shorter = r < delta;
  const std::uint64_t dist = r - delta / 2 + kSmallDivisor / 2;  // wraps when shorter; unused then
  const std::uint64_t dist_q = dist / kSmallDivisor;
  const bool on_multiple = dist == dist_q * kSmallDivisor;
  if ((r == delta) | ((r == 0) & z.is_integer) | (!shorter & on_multiple)) [[unlikely]]
    return shortest_with_every_case(v);
  const std::uint64_t pick_s = std::uint64_t{0} - shorter;  // a mask: GCC turns a ?: here into a branch
  return {(s & pick_s) | ((s * 10 + dist_q) & ~pick_s), minus_k + kKappa + shorter};
}

}  // namespace velmar::support::internal
