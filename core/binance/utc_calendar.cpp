/*
 * Converts between UTC days, Unix milliseconds and text with integer arithmetic and std::chrono,
 * without time zones. A time is split into its day, rounded down, and a rest that is never
 * negative, which keeps times before 1970 right. The time formatters check the calendar range
 * first, so the day conversion and the four-digit year only see years they can write.
 */
#include "binance/utc_calendar.hpp"

#include <charconv>
#include <cstdio>

namespace velmar::binance {
namespace {

using namespace std::chrono;

// The number written by 1 to `max_digits` decimal digits and nothing else.
std::optional<unsigned> digits(std::string_view part, std::size_t min_digits, std::size_t max_digits) {
  if (part.size() < min_digits || part.size() > max_digits) return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // from_chars stops at the first character that is no digit, so "1x" is caught by the end check;
  // a sign or blank fails at once.
  if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

// Division in C++ rounds toward zero, so one is taken off when a remainder is left and the signs
// differ: -1 / 86'400'000 gives 0, corrected to -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Years 0001 to 9999: from -62135596800000 up to (not including) 253402300800000.
bool in_calendar_range(std::int64_t millis) { return millis >= -62'135'596'800'000 && millis < 253'402'300'800'000; }

}  // namespace

std::optional<Day> parse_date(std::string_view text) {
  const std::size_t first_dash = text.find('-');
  // Passes npos on, because npos + 1 would wrap to 0 and restart the search.
  const std::size_t second_dash = first_dash == std::string_view::npos ? first_dash : text.find('-', first_dash + 1);
  if (second_dash == std::string_view::npos) return std::nullopt;
  auto y = digits(text.substr(0, first_dash), 4, 4);
  auto m = digits(text.substr(first_dash + 1, second_dash - first_dash - 1), 1, 2);
  auto d = digits(text.substr(second_dash + 1), 1, 2);
  if (!y || !m || !d) return std::nullopt;
  const year_month_day date{year(static_cast<int>(*y)), month(*m), day(*d)};
  // Refuses days the month does not have, such as 2023-02-30.
  if (!date.ok()) return std::nullopt;
  return sys_days(date);
}

std::string format_date(Day day) {
  const year_month_day date(day);
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return out;
}

std::string format_month(year_month month) {
  char out[24];
  std::snprintf(out, sizeof out, "%04d-%02u", static_cast<int>(month.year()), static_cast<unsigned>(month.month()));
  return out;
}

// Widened before multiplying, since 20'000 days in milliseconds already exceed 32 bits.
std::int64_t day_start_millis(Day day) { return static_cast<std::int64_t>(day.time_since_epoch().count()) * kDayMillis; }

Day day_of_millis(std::int64_t millis) { return Day(days(floor_div(millis, kDayMillis))); }

std::string format_utc_minute(std::int64_t millis) {
  if (!in_calendar_range(millis)) return std::to_string(millis);
  const Day day = day_of_millis(millis);
  const std::int64_t minute_of_day = (millis - day_start_millis(day)) / 60'000;
  char out[24];
  std::snprintf(out, sizeof out, " %02d:%02d UTC", static_cast<int>(minute_of_day / 60), static_cast<int>(minute_of_day % 60));
  return format_date(day) + out;
}

std::string format_utc_second(std::int64_t millis) {
  if (!in_calendar_range(millis)) return std::to_string(millis);
  const Day day = day_of_millis(millis);
  // For -1 the day starts at -86'400'000, leaving 86'399'999 ms, or second 86'399: 23:59:59.
  const std::int64_t second_of_day = (millis - day_start_millis(day)) / 1000;
  char out[24];
  std::snprintf(out, sizeof out, "T%02d:%02d:%02dZ", static_cast<int>(second_of_day / 3600),
                static_cast<int>(second_of_day / 60 % 60), static_cast<int>(second_of_day % 60));
  return format_date(day) + out;
}

}  // namespace velmar::binance
