#pragma once
// Number texts shared by every message and writer of the core.
//   format_plain(0.000001) == "0.000001"; format_plain(1e5) == "100000"
//   format_grouped(100000) == "100,000"
#include <cstdint>
#include <string>

namespace velmar::support {

// The shortest decimal digits that read back to |v| (finite v): digits "15", exponent -1 means 1.5.
struct ShortestDigits {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros, "0" for zero
  int exponent = 0;    // value = 0.d1d2d3... × 10^(exponent + 1), i.e. d1 is at 10^exponent
};
[[nodiscard]] ShortestDigits shortest_digits(double v);

// Shortest round-trip decimal in plain notation: no exponent, no grouping, no ".0" for whole numbers.
// Non-finite values give "NaN", "inf" or "-inf".
[[nodiscard]] std::string format_plain(double v);

// A whole number with en-US thousands separators: "1,000,000", "-4,320".
[[nodiscard]] std::string format_grouped(std::int64_t v);

}  // namespace velmar::support
