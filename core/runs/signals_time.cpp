/*
 * Turns one text field into Unix milliseconds, or nullopt when the text fits neither accepted
 * form. A field of digits alone is read straight as a number. Anything else is rewritten on a copy
 * so that a space separates date and time, then the date becomes days, the time becomes
 * milliseconds after midnight, and the two are added. A failure in a helper comes back as nullopt
 * and ends the parse at once, so no partial result gets out.
 */
#include "runs/signals_time.hpp"

#include <algorithm>
#include <charconv>
#include <string>

#include "support/text.hpp"

namespace velmar::runs {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer of exactly `width` characters with an optional leading sign ("+3" is 3).
std::optional<std::int64_t> fixed_width_number(std::string_view text, std::size_t width) {
  // The width includes the sign, and callers pass 4 or 2, so a text that gets past this test has a
  // front() to read.
  if (text.size() != width) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars takes a minus sign itself, so the digit test keeps a second sign out. With at most
  // four digits the value cannot overflow, which is why the result of from_chars goes unread.
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return negative ? -value : value;
}

bool is_leap_year(std::int64_t year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

std::int64_t days_in_month(std::int64_t year, std::int64_t month) {
  constexpr std::int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1 to 12, since it indexes the table; parse_date_days checks it
  // first.
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Counts years from March, so January and February belong to the year before and the leap day
  // comes last. 2024-03-01 stays in year 2024: era 5, year of era 24, day of year 0, day of era
  // 8766, and 730485 + 8766 - 719468 = 19783 days.
  year -= month <= 2 ? 1 : 0;
  // Rounds down for negative years, where plain division would round toward zero. January of year
  // 0 becomes year -1, which belongs to era -1 as year 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // Months from March run 31, 30, 31, 30, 31 days, 153 for five, and the integer division
  // reproduces that pattern: April is month 1 and starts at (153 + 2) / 5 = 31.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// YYYY-MM-DD as days from 1970-01-01.
std::optional<std::int64_t> parse_date_days(std::string_view date) {
  const std::size_t first = date.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = date.find('-', first + 1);
  // Exactly two dashes are allowed, so a minus sign can never reach the year, month or day.
  if (second == std::string_view::npos || date.find('-', second + 1) != std::string_view::npos) return std::nullopt;
  const auto year = fixed_width_number(date.substr(0, first), 4);
  const auto month = fixed_width_number(date.substr(first + 1, second - first - 1), 2);
  const auto day = fixed_width_number(date.substr(second + 1), 2);
  if (!year || !month || !day || *month < 1 || *month > 12) return std::nullopt;
  if (*day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  return days_from_civil(*year, *month, *day);
}

// HH:MM or HH:MM:SS as milliseconds after midnight.
std::optional<std::int64_t> parse_time_of_day(std::string_view time) {
  std::int64_t parts[3] = {0, 0, 0};
  std::size_t count = 0;
  while (true) {
    const std::size_t colon = time.find(':');
    // Refuses a fourth part before it would be written past the end of the array. A trailing
    // colon, as in "12:30:", leaves an empty part that fails the width check instead.
    if (count == 3) return std::nullopt;
    const auto part = fixed_width_number(time.substr(0, colon), 2);
    if (!part) return std::nullopt;
    parts[count++] = *part;
    if (colon == std::string_view::npos) break;
    time.remove_prefix(colon + 1);
  }
  const auto [hour, minute, second] = parts;
  // The tests below zero matter because a two-character part may be "-1". An hour alone is refused
  // by the count, and so is a leap second of 60; 23:59:59 gives 86,399,000.
  if (count < 2 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  return (hour * 60 + minute) * 60'000 + second * 1'000;
}

}  // namespace

std::optional<std::int64_t> parse_signals_time(std::string_view field) {
  const std::string_view text = support::trim_white_space(field);
  // all_of is true for an empty range, so emptiness is tested apart; an empty field then fails as
  // a date without dashes. Digits win over any date reading: "20240301" is 20,240,301
  // milliseconds.
  if (!text.empty() && std::all_of(text.begin(), text.end(), is_digit)) {
    std::int64_t millis = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), millis);
    if (ec != std::errc{}) return std::nullopt;
    return millis;
  }
  std::string rest(text);
  // The "Z" goes before the time is trimmed, so a space in front of it does no harm, and
  // "2024-03-01T" or "2024-03-01Z" both mean midnight.
  if (rest.ends_with('Z')) rest.pop_back();
  if (const std::size_t t = rest.find('T'); t != std::string::npos) rest[t] = ' ';
  const std::size_t space = rest.find(' ');
  const std::string_view whole(rest);
  // Without a space the position is npos, and substr then takes the whole text as the date.
  const auto days = parse_date_days(whole.substr(0, space));
  if (!days) return std::nullopt;
  std::int64_t time_of_day = 0;
  if (space != std::string::npos) {
    const std::string_view time = support::trim_white_space(whole.substr(space + 1));
    if (!time.empty()) {
      const auto parsed = parse_time_of_day(time);
      if (!parsed) return std::nullopt;
      time_of_day = *parsed;
    }
  }
  return *days * 86'400'000 + time_of_day;
}

}  // namespace velmar::runs
