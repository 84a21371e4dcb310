/*
 * Turns single CSV fields into epoch milliseconds or doubles, without reading past the field's
 * end. Both timestamp parsers return either the value or one of the fixed problem texts, and the
 * RFC 3339 one checks syntax, then calendar ranges, then UTC and precision before it computes.
 * Decimals go through std::from_chars, with a second pass for values a double cannot hold.
 */
#include "datasets/internal/csv_values.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace velmar::datasets::internal {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `n` digits at text[pos].
std::optional<unsigned> fixed_digits(std::string_view text, std::size_t pos, std::size_t n) {
  // Text that is too short gives nothing, which lets callers probe fixed positions without
  // checking the length first.
  if (pos + n > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!is_digit(text[i])) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

bool has_char_at(std::string_view text, std::size_t pos, char c) { return pos < text.size() && text[pos] == c; }

// A leading + is allowed before digits but not before another sign.
std::string_view strip_plus(std::string_view field) {
  // std::from_chars refuses a leading plus, so it is dropped here. In "+-5" it stays, which makes
  // the later parse fail instead of reading -5.
  if (field.size() > 1 && field[0] == '+' && field[1] != '-' && field[1] != '+') field.remove_prefix(1);
  return field;
}

// An out-of-range decimal is either too large (infinity) or too small (zero): decided by the
// power of ten of its first significant digit.
double out_of_range_value(std::string_view field) {
  // The field has already matched as a number, so only its size is in question. For 1e400 the
  // magnitude is 0 and the exponent 400, a positive sum, giving infinity. For 0.001e-400 there is
  // one integer digit and the first nonzero digit has index 3, so -3 - 400 gives zero.
  bool negative = field.front() == '-';
  std::size_t i = (negative || field.front() == '+') ? 1 : 0;
  std::int64_t integer_digits = 0;
  std::int64_t digit_index = 0;     // over the integer digits, then the fraction digits
  std::int64_t first_nonzero = -1;  // index of the first significant digit
  bool seen_point = false;
  for (; i < field.size() && (is_digit(field[i]) || field[i] == '.'); ++i) {
    if (field[i] == '.') {
      seen_point = true;
      continue;
    }
    if (!seen_point) ++integer_digits;
    if (first_nonzero < 0 && field[i] != '0') first_nonzero = digit_index;
    ++digit_index;
  }
  // The power of ten of the first significant digit.
  const std::int64_t magnitude = integer_digits - 1 - first_nonzero;
  std::int64_t exponent = 0;  // saturated: its size only decides the direction
  bool negative_exponent = false;
  // The first step passes the exponent letter on which the digit loop stopped.
  for (++i; i < field.size(); ++i) {
    if (field[i] == '-') negative_exponent = true;
    if (is_digit(field[i])) exponent = std::min<std::int64_t>(exponent * 10 + (field[i] - '0'), 1'000'000'000);
  }
  if (negative_exponent) exponent = -exponent;
  double value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  // Negating keeps the sign even for zero, so a tiny negative number becomes -0.0.
  return negative ? -value : value;
}

}  // namespace

std::expected<std::int64_t, std::string_view> parse_unix_millis(std::string_view field) {
  field = strip_plus(field);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // Comparing the end refuses trailing text such as the ".5" in "12.5", and ec catches values
  // beyond 64 bits.
  if (field.empty() || ec != std::errc() || end != field.data() + field.size()) {
    return std::unexpected(kExpectedUnixMillis);
  }
  return value;
}

bool is_valid_date(std::int64_t year, unsigned month, unsigned day) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays.
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so a leap day falls at the end of its year. For 2024-01-01 the
  // year becomes 2023, era 5, year of era 23, day of year 306 and day of era 8706. Then 5 * 146097
  // + 8706 - 719468 = 19723 days.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

std::expected<std::int64_t, std::string_view> parse_rfc3339_millis(std::string_view t) {
  const auto syntax = std::unexpected(kExpectedRfc3339);
  auto year = fixed_digits(t, 0, 4);
  auto month = fixed_digits(t, 5, 2);
  auto day = fixed_digits(t, 8, 2);
  auto hour = fixed_digits(t, 11, 2);
  auto minute = fixed_digits(t, 14, 2);
  auto second = fixed_digits(t, 17, 2);
  // The digit checks come first: a value for second proves at least 19 bytes, so the separator
  // positions exist.
  if (!year || !month || !day || !hour || !minute || !second || t[4] != '-' || t[7] != '-' || t[13] != ':' ||
      t[16] != ':' || (t[10] != 'T' && t[10] != 't' && t[10] != ' ')) {
    return syntax;
  }
  // Second 60 and hour 24 are refused, so a leap second cannot be imported.
  if (!is_valid_date(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 59) return syntax;

  std::size_t pos = 19;
  std::int64_t nanos = 0;
  if (has_char_at(t, pos, '.')) {
    const std::size_t first = ++pos;
    for (; pos < t.size() && is_digit(t[pos]); ++pos) {
      // Nine digits are kept and the loop below pads shorter fractions: ".5" gives 5, then eight
      // multiplications make 500000000 nanoseconds.
      if (pos - first < 9) nanos = nanos * 10 + (t[pos] - '0');
    }
    if (pos == first) return syntax;
    for (std::size_t n = pos - first; n < 9; ++n) nanos *= 10;
  }

  bool utc = false;
  if (has_char_at(t, pos, 'Z') || has_char_at(t, pos, 'z')) {
    utc = true;
    ++pos;
  } else if (has_char_at(t, pos, '+') || has_char_at(t, pos, '-')) {
    auto offset_hours = fixed_digits(t, pos + 1, 2);
    auto offset_minutes = fixed_digits(t, pos + 4, 2);
    if (!offset_hours || !offset_minutes || !has_char_at(t, pos + 3, ':') || *offset_hours > 23 ||
        *offset_minutes > 59) {
      return syntax;
    }
    utc = *offset_hours == 0 && *offset_minutes == 0;
    pos += 6;
  } else {
    return syntax;
  }
  if (pos != t.size()) return syntax;
  // Well-formed times get their own message here: ".1234" leaves 400000 nanoseconds beyond whole
  // milliseconds.
  if (!utc || nanos % 1'000'000 != 0) return std::unexpected(kOnlyUtcMillis);

  const std::int64_t seconds = days_from_civil(*year, *month, *day) * 86'400 + *hour * 3600 + *minute * 60 + *second;
  // The fraction is added forward in time before 1970 too: 1969-12-31T23:59:59.500Z has seconds -1
  // and yields -500.
  return seconds * 1000 + nanos / 1'000'000;
}

const char* read_decimal_prefix(const char* first, const char* last, double& value) {
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc()) return nullptr;
  // from_chars also reads "nan(chars)"; only the plain words count.
  if (std::isnan(value) && end - first > 4) return nullptr;
  return end;
}

std::optional<double> parse_decimal(std::string_view field) {
  field = strip_plus(field);
  if (field.empty()) return std::nullopt;
  const char* end = field.data() + field.size();
  double value = 0;
  if (read_decimal_prefix(field.data(), end, value) == end) return value;
  // read_decimal_prefix gives nullptr for bad syntax and range errors alike, so the parse is
  // repeated to tell them apart. On a range error from_chars still reports where the number ends,
  // so "1e400x" is refused, not read as infinity.
  auto [stop, ec] = std::from_chars(field.data(), end, value);
  if (stop == end && ec == std::errc::result_out_of_range) return out_of_range_value(field);
  return std::nullopt;
}

}  // namespace velmar::datasets::internal
