#pragma once
// UTC calendar months of Unix millisecond times (proleptic Gregorian).
#include <cstdint>

namespace velmar::simulation::internal {

struct YearMonth {
  std::int32_t year = 1970;
  std::uint32_t month = 1;
  friend bool operator==(const YearMonth&, const YearMonth&) = default;
};

// The UTC year and month of `time_ms`; days are counted with floor division, so times before
// 1970 fall on the right day.
[[nodiscard]] YearMonth utc_year_month(std::int64_t time_ms);

// `utc_year_month` for a run of times that mostly stay in one month: a time whose day lies in the
// month of the previous answer is answered without a calendar conversion.
class MonthCursor {
 public:
  [[nodiscard]] YearMonth at(std::int64_t time_ms);

 private:
  YearMonth month_;
  // Days since 1970-01-01 of the month's first day and of the next month's; empty at the start.
  std::int64_t first_day_ = 0;
  std::int64_t end_day_ = 0;
};

}  // namespace velmar::simulation::internal
