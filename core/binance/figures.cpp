/*
 * Turns JSON values and texts into finite doubles and 64-bit integers, and gives nullopt for what
 * does not fit. read_figure hands strings to read_decimal_text, which first walks the text to
 * check its form and then lets from_chars compute the value. The walk also notes the power of ten
 * of the leading digit, which is needed to tell underflow from overflow.
 */
#include "binance/figures.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace velmar::binance {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> read_decimal_text(std::string_view text) {
  std::size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t mantissa_start = at;
  std::size_t digits = 0;
  bool point = false;
  // The power of ten of the first non-zero digit, counted before the exponent.
  std::int64_t leading_power = 0;
  bool nonzero = false;
  std::int64_t integer_digits = 0;
  std::int64_t zeros_after_point = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!is_digit(c)) break;
    ++digits;
    if (!nonzero && c != '0') {
      nonzero = true;
      // For 0.005 two zeros precede the 5, which gives -3. A digit before the point gets its power
      // after the loop: 42283.58 has five integer digits, so 4.
      leading_power = point ? -(zeros_after_point + 1) : 0;
    }
    if (!point && nonzero) ++integer_digits;
    if (point && !nonzero) ++zeros_after_point;
  }
  if (digits == 0) return std::nullopt;
  if (nonzero && integer_digits > 0) leading_power = integer_digits - 1;
  std::int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    const bool exponent_negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent_start = at;
    // The cap keeps a very long exponent from overflowing the integer; it lies far beyond the
    // exponents a double can hold.
    for (; at < text.size() && is_digit(text[at]); ++at)
      exponent = std::min<std::int64_t>(exponent * 10 + (text[at] - '0'), 1'000'000'000);
    if (at == exponent_start) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;

  // from_chars refuses a leading "+", so it reads the unsigned part and the sign is applied here.
  double value = 0;
  const char* first = text.data() + mantissa_start;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars reports both directions with the same code, so the magnitude decides: 1e-400 gives
  // 0 - 400 and reads as zero, 1e400 gives 400 and is refused.
  if (ec == std::errc::result_out_of_range) {
    // Too small rounds to zero; too large is not a finite figure.
    if (leading_power + exponent < 0) return negative ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (ec != std::errc() || end != last) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::optional<double> read_figure(const support::Json& value) {
  if (value.is_number()) {
    const double v = value.get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
  }
  if (value.is_string()) return read_decimal_text(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<std::int64_t> read_i64(const support::Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  if (!value.is_number_unsigned()) return value.get<std::int64_t>();
  const auto u = value.get<std::uint64_t>();
  // An unsigned value above the signed maximum would turn negative in the cast.
  if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(u);
}

}  // namespace velmar::binance
