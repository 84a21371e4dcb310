#pragma once
// UTC calendar days and minutes as the archive download reads and writes them.
//   parse_date(" 2024-3-5")        // nullopt (surrounding blanks are the caller's to trim)
//   parse_date("2024-03-05")       // 2024-03-05
//   format_utc_minute(1710507600000) == "2024-03-15 13:00 UTC"
//   format_utc_second(-1) == "1969-12-31T23:59:59Z"
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::binance {

using Day = std::chrono::sys_days;

inline constexpr std::int64_t kDayMillis = 86'400'000;
// The last millisecond of 9999-12-31 UTC.
inline constexpr std::int64_t kLastCalendarMillis = 253'402'300'799'999;

// A date written YYYY-MM-DD; the month and the day may also be written with one digit.
[[nodiscard]] std::optional<Day> parse_date(std::string_view text);
// "2024-03-05".
[[nodiscard]] std::string format_date(Day day);
// "2024-03".
[[nodiscard]] std::string format_month(std::chrono::year_month month);

[[nodiscard]] std::int64_t day_start_millis(Day day);
// The UTC day that holds `millis`.
[[nodiscard]] Day day_of_millis(std::int64_t millis);

// "%Y-%m-%d %H:%M UTC"; a time outside years 0001 to 9999 as its plain number of milliseconds.
[[nodiscard]] std::string format_utc_minute(std::int64_t millis);
// "%Y-%m-%dT%H:%M:%SZ", milliseconds dropped toward the earlier second; outside years 0001 to 9999
// the plain number of milliseconds.
[[nodiscard]] std::string format_utc_second(std::int64_t millis);

}  // namespace velmar::binance
