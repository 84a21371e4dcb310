#include "support/internal/shortest_double.hpp"

#include <bit>

#include "support/internal/pow10_table.hpp"

namespace velmar::support::internal::shortest_detail {
namespace {

constexpr int kMaxExponent = 2046 - 1075;

// floor(log10(3/4 · 2^e)) for the exponents of doubles.
constexpr int floor_log10_three_quarters_pow2(int e) {
  return static_cast<int>((e * 661'971'961'083LL - 274'743'187'321LL) >> 41);
}

// 10^k <= 2^e < 10^(k+1), decided on the exact floor(log2(10^k)) (10^k is no power of two for
// k != 0); and every power of ten the two cases ask for is in the table, with shifts in range.
constexpr bool exponents_in_range() {
  const auto at_least = [](int e, int k) { return k == 0 ? e >= 0 : e > floor_log2_pow10(k); };
  for (int e = kMinExponent; e <= kMaxExponent; ++e) {
    const int k = floor_log10_pow2(e);
    if (!at_least(e, k) || at_least(e, k + 1)) return false;
    const int ks = kKappa - k;
    const int beta = e + floor_log2_pow10(ks);
    if (ks < kPow10Min || ks > kPow10Max || beta < 1 || beta > 9) return false;
    const int kt = -floor_log10_three_quarters_pow2(e);
    const int beta_t = e + floor_log2_pow10(kt);
    if (kt < kPow10Min || kt > kPow10Max || beta_t < 0 || beta_t > 9) return false;
  }
  return true;
}
static_assert(exponents_in_range(), "an exponent falls outside the table or the shifts");

// For x·2^beta·phi / 2^128: the parity of its integer part, and whether it is an integer (read
// from the bits just below the point).
struct Parity {
  bool odd;
  bool is_integer;
};
inline Parity multiply_parity(std::uint64_t x, const Pow10& phi, int beta) {
  const u128 low = (static_cast<u128>(x * phi.hi) << 64) + static_cast<u128>(x) * phi.lo;  // bits 0…127
  const auto high = static_cast<std::uint64_t>(low >> 64);
  const auto lowest = static_cast<std::uint64_t>(low);
  return {((high >> (64 - beta)) & 1) != 0, ((high << beta) | (lowest >> (64 - beta))) == 0};
}

// The significand 2^52 above the smallest normal: the interval [w - 2^(e-2), w + 2^(e-1)] is
// scaled by 10^k, k = -floor(log10(3/4 · 2^e)), to a width in [1, 10); its ends are inside.
[[gnu::noinline]] Decimal64 shorter_interval(int e) {
  const int minus_k = floor_log10_three_quarters_pow2(e);
  const Pow10 phi = pow10_entry(-minus_k);
  const int beta = e + floor_log2_pow10(-minus_k);
  // The ends (2^54 - 1)·2^(e-2)·10^k and (2^53 + 1)·2^(e-1)·10^k from the top 64 bits of phi.
  std::uint64_t left = (phi.hi - (phi.hi >> (kSignificandBits + 2))) >> (64 - kSignificandBits - 1 - beta);
  const std::uint64_t right = (phi.hi + (phi.hi >> (kSignificandBits + 1))) >> (64 - kSignificandBits - 1 - beta);
  // The left end is a whole number only for e = 2 and 3; otherwise the first candidate is above it.
  if (e < 2 || e > 3) ++left;
  const std::uint64_t shorter = right / 10;
  if (shorter * 10 >= left) return {shorter, minus_k + 1};
  // The nearest to w·10^k = 2^(52+e)·10^k, a half rounded up except at e = -77, the one exponent
  // where it is exactly a half: there, to even.
  std::uint64_t nearest = ((phi.hi >> (64 - kSignificandBits - 2 - beta)) + 1) / 2;
  if (e == -77 && (nearest & 1) != 0) --nearest;
  if (nearest < left) ++nearest;
  return {nearest, minus_k};
}

}  // namespace

// The long way of shortest_double, with a branch for every case.
Decimal64 shortest_with_every_case(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t fraction = bits & (kHiddenBit - 1);
  const auto biased = static_cast<int>(bits >> kSignificandBits);
  std::uint64_t f = fraction;
  int e = kMinExponent;
  if (biased != 0) {
    f |= kHiddenBit;
    e = biased - 1075;
    if (fraction == 0 && biased > 1) return shorter_interval(e);
  }
  const bool ends_inside = (f & 1) == 0;

  const int minus_k = floor_log10_pow2(e) - kKappa;
  const Pow10 phi = pow10_entry(-minus_k);
  const int beta = e + floor_log2_pow10(-minus_k);
  const std::uint64_t two_f = f << 1;

  // z = the right end scaled, δ = the width scaled (both floors).
  const Upper z = multiply_upper((two_f | 1) << beta, phi);
  const std::uint64_t delta = phi.hi >> (63 - beta);
  std::uint64_t s = z.integer / kBigDivisor;
  std::uint64_t r = z.integer - kBigDivisor * s;

  if (r < delta) {
    // s·10^(κ+1) is inside unless it is the right end itself and that is outside.
    if (r != 0 || !z.is_integer || ends_inside) return {s, minus_k + kKappa + 1};
    --s;
    r = kBigDivisor;
  } else if (r == delta) {
    // s·10^(κ+1) is inside when it is above the left end x: x's integer part is then odd (it is
    // s·10^(κ+1) - 1), or x is s·10^(κ+1) itself and the ends are inside.
    const Parity x = multiply_parity(two_f - 1, phi, beta);
    if (x.odd || (x.is_integer && ends_inside)) return {s, minus_k + kKappa + 1};
  }

  // The nearest multiple of 10^κ to w·10^k = z - δ/2: (z - δ/2 + 10^κ/2) / 10^κ rounded down, with
  // z and δ replaced by their floors; that is off only when the sum is a multiple of 10^κ, where
  // the parity of w·10^k's integer part tells, and an exact half goes to the even neighbour.
  const std::uint64_t dist = r - delta / 2 + kSmallDivisor / 2;
  std::uint64_t nearest = s * 10 + dist / kSmallDivisor;
  if (dist % kSmallDivisor == 0) {
    const Parity y = multiply_parity(two_f, phi, beta);
    if (y.odd != ((dist & 1) != 0)) {
      --nearest;
    } else if (y.is_integer && (nearest & 1) != 0) {
      --nearest;
    }
  }
  return {nearest, minus_k + kKappa};
}

}  // namespace velmar::support::internal::shortest_detail
