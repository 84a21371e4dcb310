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

}  // namespace velmar::simulation::internal
