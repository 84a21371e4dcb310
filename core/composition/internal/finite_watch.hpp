#pragma once
// What a kernel's loop learns about the values it writes, so that its result needs no second scan
// for finiteness: an integer AND, ADD and OR per value, beside the loop's own work.
//   FiniteWatch watch;
//   for (...) { out_v[i] = total; watch.see(total); }
//   watch.vouch_if_finite(out);
#include <bit>
#include <cstdint>

#include "composition/observations.hpp"

namespace velmar::composition::internal {

// Has the sign bit set when every exponent bit of `v` is set, that is for NaN and infinity.
[[nodiscard]] constexpr std::uint64_t exponent_carry(double v) {
  constexpr std::uint64_t kExponent = 0x7ff0'0000'0000'0000;
  constexpr std::uint64_t kExponentUnit = 0x0010'0000'0000'0000;
  return (std::bit_cast<std::uint64_t>(v) & kExponent) + kExponentUnit;
}

class FiniteWatch {
 public:
  void see(double v) { carry_ |= exponent_carry(v); }
  [[nodiscard]] bool all_finite() const { return (carry_ >> 63) == 0; }
  // Records on `out` that its known values are finite, when `out` holds only values seen (or 0.0).
  void vouch_if_finite(const Observations& out) const {
    if (all_finite()) out.vouch_all_known_finite();
  }

 private:
  std::uint64_t carry_ = 0;
};

}  // namespace velmar::composition::internal
