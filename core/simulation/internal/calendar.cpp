/*
 * Maps Unix millisecond times to UTC years and months with integer arithmetic alone. Both entry
 * points floor the time to a day number and convert that day; the cursor also keeps the day range
 * of its last month, so it converts again only when a time leaves that range.
 */
#include "simulation/internal/calendar.hpp"

namespace velmar::simulation::internal {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

// Rounds down for a positive `b`, where plain division rounds towards zero: -1 ms gives q = 0 and
// remainder -1, so the day is -1, not 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Days since 1970-01-01 to a civil date by 400-year eras; the year of any i64 time fits i32.
YearMonth year_month_of_day(std::int64_t day) {
  // The shift counts days from 0000-03-01; with years starting in March, the leap day comes last
  // and month lengths follow one formula.
  const std::int64_t z = day + 719'468;
  const std::int64_t era = floor_div(z, 146'097);
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next civil year. Day 0
  // gives era 4, yoe 369 and month 1: 369 + 1600 + 1 = 1970.
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<std::int32_t>(year), static_cast<std::uint32_t>(month)};
}

// The inverse for the first day of a month: days since 1970-01-01 of year-month-01.
std::int64_t first_day_of(std::int64_t year, std::int64_t month) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146'097 + doe - 719'468;
}

}  // namespace

YearMonth utc_year_month(std::int64_t time_ms) { return year_month_of_day(floor_div(time_ms, kDayMs)); }

YearMonth MonthCursor::at(std::int64_t time_ms) {
  const std::int64_t day = floor_div(time_ms, kDayMs);
  // The range is half-open and starts as [0, 0), so the first call converts whatever its day.
  if (day < first_day_ || day >= end_day_) {
    month_ = year_month_of_day(day);
    const bool december = month_.month == 12;
    first_day_ = first_day_of(month_.year, month_.month);
    end_day_ = first_day_of(month_.year + (december ? 1 : 0), december ? 1 : month_.month + 1);
  }
  return month_;
}

}  // namespace velmar::simulation::internal
