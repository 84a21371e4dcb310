#pragma once
// The shortest decimal that reads back to a double: of the decimals with fewest significant digits
// inside the double's rounding interval (round to nearest, ties to even), the one closest to it, a
// tie going to the even digit. Computed by J. Jeon's Dragonbox method ("Dragonbox: A New
// Floating-Point Binary-to-Decimal Conversion Algorithm", 2020) with the table of pow10_table.hpp.
//   const Decimal64 d = shortest_double(0.3);   // 3·10^-1
//   const Decimal64 e = shortest_double(1e21);  // 1000·10^18: the significand may end in zeros
#include <cstdint>

namespace velmar::support::internal {

// significand × 10^exponent; the significand is below 10^17 and may end in zeros.
struct Decimal64 {
  std::uint64_t significand = 0;
  int exponent = 0;
};

// v positive and finite.
[[nodiscard]] Decimal64 shortest_double(double v);

}  // namespace velmar::support::internal
