#pragma once
// The field readers of the candle import: open times and decimal numbers.
//   parse_rfc3339_millis("2024-01-01T00:00:00Z");   // 1704067200000
//   parse_unix_millis("+3600000");                  // 3600000
//   parse_decimal("1e400");                         // +infinity, as the decimal reads
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace velmar::datasets::internal {

// The row problem texts of a timestamp.
inline constexpr std::string_view kExpectedUnixMillis = "expected integer Unix milliseconds";
inline constexpr std::string_view kExpectedRfc3339 = "expected RFC3339 with an explicit UTC offset";
inline constexpr std::string_view kOnlyUtcMillis = "only UTC timestamps with millisecond precision are accepted";

// A decimal signed 64-bit integer with an optional leading + or -.
[[nodiscard]] std::expected<std::int64_t, std::string_view> parse_unix_millis(std::string_view field);

// YYYY-MM-DD, T/t or a blank, hh:mm:ss, an optional fraction, then Z/z or +hh:mm/-hh:mm; the offset
// must be zero and the fraction whole milliseconds (digits after the ninth are ignored).
[[nodiscard]] std::expected<std::int64_t, std::string_view> parse_rfc3339_millis(std::string_view field);

// Days from 1970-01-01 to a proleptic Gregorian date (month 1-12, day valid for the month).
[[nodiscard]] std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
[[nodiscard]] bool is_valid_date(std::int64_t year, unsigned month, unsigned day);

// A decimal floating-point number: optional sign, digits with an optional point, optional exponent,
// or the words for infinity and not-a-number in any case. Out-of-range values read as infinity or
// zero. Nothing for any other text.
[[nodiscard]] std::optional<double> parse_decimal(std::string_view field);
// The number at the front of [first, last) as parse_decimal reads it, except that a leading + and
// out-of-range values are not read: the end of the number, or nullptr.
[[nodiscard]] const char* read_decimal_prefix(const char* first, const char* last, double& value);

}  // namespace velmar::datasets::internal
