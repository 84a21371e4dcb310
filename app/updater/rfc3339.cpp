/*
 * Matches a text against the date-time form with small readers that share one cursor, `at`. Each
 * moves it past what it accepted, so a chain of && walks the text from left to right and stops at
 * the first mismatch.
 */
#include "app/updater/rfc3339.hpp"

namespace velmar::app::updater {
namespace {

// Reads `width` digits at `at` into `out`, advancing `at`.
bool digits(std::string_view s, std::size_t& at, std::size_t width, int& out) {
  if (at + width > s.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < width; ++i) {
    char c = s[at + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  // Moves only after full success; the fraction loop relies on this to leave `at` on the first
  // character after the digits.
  at += width;
  return true;
}

bool literal(std::string_view s, std::size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

bool either(std::string_view s, std::size_t& at, char upper, char lower) {
  return literal(s, at, upper) || literal(s, at, lower);
}

// `month` must be 1 to 12, since it indexes the table. February has 28 days in 1900 but 29 in
// 2000.
int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

bool offset(std::string_view s, std::size_t& at) {
  if (either(s, at, 'Z', 'z')) return true;
  if (!literal(s, at, '+') && !literal(s, at, '-')) return false;
  int hour = 0, minute = 0;
  return digits(s, at, 2, hour) && literal(s, at, ':') && digits(s, at, 2, minute) && hour <= 23 && minute <= 59;
}

}  // namespace

bool is_rfc3339_date_time(std::string_view s) {
  std::size_t at = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!(digits(s, at, 4, year) && literal(s, at, '-') && digits(s, at, 2, month) && literal(s, at, '-') &&
        digits(s, at, 2, day) && either(s, at, 'T', 't') && digits(s, at, 2, hour) && literal(s, at, ':') &&
        digits(s, at, 2, minute) && literal(s, at, ':') && digits(s, at, 2, second)))
    return false;
  // The month is tested before days_in_month uses it. Second 60 is let through for leap seconds,
  // at any minute.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 60)
    return false;
  // A dot needs at least one digit, so "10:00:00.Z" is refused.
  if (literal(s, at, '.')) {
    int digit = 0;
    if (!digits(s, at, 1, digit)) return false;
    while (digits(s, at, 1, digit)) {
    }
  }
  // The offset must end the text; anything after it is refused.
  return offset(s, at) && at == s.size();
}

}  // namespace velmar::app::updater
