#pragma once
// 128-bit upper approximations of the powers of ten 10^k for k in [-292, 326], built at compile time
// from exact big integers: entry k is ceil(10^k · 2^(127 - floor_log2_pow10(k))), which lies in
// [2^127, 2^128) and is exact for 0 <= k <= 54.
//   const Pow10 phi = pow10_entry(3);   // phi.hi == 0xFA00000000000000, phi.lo == 0
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace velmar::support::internal {

inline constexpr int kPow10Min = -292;
inline constexpr int kPow10Max = 326;

// floor(log2(10^k)); checked below against the exact powers for |k| <= 340.
constexpr int floor_log2_pow10(int k) { return static_cast<int>((k * 913'124'641'741LL) >> 38); }

struct Pow10 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
};

namespace pow10_detail {

__extension__ typedef unsigned __int128 u128;

// A fixed-size unsigned big integer, little-endian 64-bit limbs, up to 2^1280 - 1 (10^340 < 2^1130).
struct Big {
  static constexpr int kLimbs = 20;
  std::array<std::uint64_t, kLimbs> limb{};

  constexpr void times10() {
    u128 carry = 0;
    for (auto& l : limb) {
      const u128 x = static_cast<u128>(l) * 10 + carry;
      l = static_cast<std::uint64_t>(x);
      carry = x >> 64;
    }
  }
  constexpr void divide_by_10() {
    u128 rem = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
      const u128 x = (rem << 64) | limb[static_cast<std::size_t>(i)];
      limb[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(x / 10);
      rem = x % 10;
    }
  }
  constexpr std::uint64_t at(int i) const { return i < kLimbs ? limb[static_cast<std::size_t>(i)] : 0; }
  constexpr int bit_length() const {
    for (int i = kLimbs - 1; i >= 0; --i)
      if (limb[static_cast<std::size_t>(i)] != 0) return i * 64 + 64 - std::countl_zero(limb[static_cast<std::size_t>(i)]);
    return 0;
  }
  // The low 128 bits of this >> shift (shift >= 0).
  constexpr u128 shifted_right(int shift) const {
    const int i = shift / 64;
    const int b = shift % 64;
    u128 out = at(i) >> b;
    out |= static_cast<u128>(at(i + 1)) << (64 - b);  // b == 0 gives a shift by 64 of a 128-bit value
    if (b != 0) out |= static_cast<u128>(at(i + 2)) << (128 - b);
    return out;
  }
  // Whether any of the bits below `shift` is set.
  constexpr bool any_below(int shift) const {
    for (int i = 0; i < shift / 64; ++i)
      if (limb[static_cast<std::size_t>(i)] != 0) return true;
    return shift % 64 != 0 && (at(shift / 64) & ((std::uint64_t{1} << (shift % 64)) - 1)) != 0;
  }
};

constexpr Pow10 split(u128 v) { return {static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)}; }

using Entries = std::array<Pow10, kPow10Max - kPow10Min + 1>;

constexpr Entries build() {
  Entries t{};
  const auto at = [](int k) { return static_cast<std::size_t>(k - kPow10Min); };
  // 10^k for k >= 0 is exact: its top 128 bits, rounded up when bits below them are set.
  Big p;
  p.limb[0] = 1;
  for (int k = 0; k <= kPow10Max; ++k) {
    const int f = p.bit_length() - 1;
    t[at(k)] = split(f <= 127 ? p.shifted_right(0) << (127 - f) : p.shifted_right(f - 127) + p.any_below(f - 127));
    p.times10();
  }
  // 10^-m: r = floor(2^kTop / 10^m) by repeated exact division by ten; the entry is
  // floor(2^(127 + len) / 10^m) + 1, where 2^(len - 1) < 10^m < 2^len and the quotient is never exact.
  constexpr int kTop = Big::kLimbs * 64 - 1;
  Big r;
  r.limb[Big::kLimbs - 1] = std::uint64_t{1} << 63;
  Big pm;
  pm.limb[0] = 1;
  for (int m = 1; m <= -kPow10Min; ++m) {
    r.divide_by_10();
    pm.times10();
    const int len = pm.bit_length();
    t[at(-m)] = split(r.shifted_right(kTop - 127 - len) + 1);
  }
  return t;
}

inline constexpr Entries kEntries = build();

constexpr bool floor_log2_matches() {
  Big p;
  p.limb[0] = 1;
  for (int k = 0; k <= 340; ++k) {
    const int len = p.bit_length();  // 2^(len - 1) <= 10^k < 2^len, equal only for k == 0
    if (floor_log2_pow10(k) != len - 1) return false;
    if (k > 0 && floor_log2_pow10(-k) != -len) return false;
    p.times10();
  }
  return true;
}
static_assert(floor_log2_matches(), "floor_log2_pow10 disagrees with the exact powers");

}  // namespace pow10_detail

constexpr Pow10 pow10_entry(int k) { return pow10_detail::kEntries[static_cast<std::size_t>(k - kPow10Min)]; }

}  // namespace velmar::support::internal
