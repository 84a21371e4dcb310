#pragma once
// Number texts shared by every message and writer of the core.
//   format_plain(0.000001) == "0.000001"; format_plain(1e5) == "100000"
//   format_grouped(100000) == "100,000"
#include <cstddef>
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

// The same digits without allocating, for the hot writers: digits[0..length) and the exponent as above.
struct ShortestDecimal {
  bool negative = false;
  char digits[20] = {};
  int length = 0;
  int exponent = 0;
};
[[nodiscard]] ShortestDecimal shortest_decimal(double v);

// The room write_json_float needs at buf: it may store past the end of its text, up to here.
inline constexpr std::size_t kJsonFloatRoom = 32;

// The float form of the JSON writers, written into buf (kJsonFloatRoom bytes at least); returns
// the count of bytes. Finite v only: 14.0, 0.5, 0.00001, 1000.0, 1e+16, 1.5e-7, 1e-6, 0.0, -0.0.
// With plus_exponent false the positive exponent has no sign (1e16): the form
// messages use for a found float ("floating point `1e16`").
std::size_t write_json_float(double v, char* buf, bool plus_exponent = true);
[[nodiscard]] std::string format_json_float(double v, bool plus_exponent = true);

// Shortest round-trip decimal in plain notation: no exponent, no grouping, no ".0" for whole numbers.
// Non-finite values give "NaN", "inf" or "-inf".
[[nodiscard]] std::string format_plain(double v);

// A whole number with en-US thousands separators: "1,000,000", "-4,320".
[[nodiscard]] std::string format_grouped(std::int64_t v);

}  // namespace velmar::support
