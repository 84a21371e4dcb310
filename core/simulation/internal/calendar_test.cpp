// The month cursor answers like the full conversion across month, year and leap-day edges, before
// 1970, and when the times go back.
#include "simulation/internal/calendar.hpp"

#include <gtest/gtest.h>

namespace velmar::simulation::internal {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;

TEST(MonthCursor, AgreesWithTheConversion) {
  // Days since 1970-01-01 next to the edges worth a mistake, each at its first and last millisecond.
  const std::int64_t days[] = {
      0,       30,      31,       58,       59,      60,  // Jan, Feb 1970 (no leap day)
      11'015,  11'016,  11'017,                           // 2000-02-28, 02-29 (leap century), 03-01
      -1,      -31,     -32,      -365,     -366,         // December 1969 back to 1968
      47'539,  47'540,  47'541,                           // 2100-02-28, 03-01 (no leap day), 03-02
      19'722,  19'723,  0,        -719'468, 2'932'896,    // 2023-12-31, 2024-01-01, back to 1970, 0000-03-01, 9999-12-31
  };
  MonthCursor cursor;
  for (std::int64_t day : days) {
    for (std::int64_t ms : {std::int64_t{0}, kDayMs - 1}) {
      const std::int64_t time = day * kDayMs + ms;
      EXPECT_EQ(cursor.at(time), utc_year_month(time)) << time;
    }
  }
}

TEST(MonthCursor, KnownDates) {
  MonthCursor cursor;
  EXPECT_EQ(cursor.at(-1), (YearMonth{1969, 12}));
  EXPECT_EQ(cursor.at(0), (YearMonth{1970, 1}));
  EXPECT_EQ(cursor.at(11'017 * kDayMs - 1), (YearMonth{2000, 2}));
  EXPECT_EQ(cursor.at(11'017 * kDayMs), (YearMonth{2000, 3}));
  EXPECT_EQ(cursor.at(47'540 * kDayMs - 1), (YearMonth{2100, 2}));
}

}  // namespace
}  // namespace velmar::simulation::internal
