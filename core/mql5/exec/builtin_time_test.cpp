/*
 * Checks how moments are turned into symbolic clock and calendar values, first through single
 * expressions and then by calling time_struct_field directly. The last tests run whole programs
 * that fill a date structure, change some of its fields and put it back together, reading the
 * results from globals. Together they fix which moments can be split into fields, which give none,
 * and when an edited structure is still a known time.
 */
#include "mql5/exec/builtin_time.hpp"

#include <gtest/gtest.h>

#include "mql5/exec/testing/builtin_fixture.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

// Shift 1 is the last closed candle, whose time supplies the parts of the current time.
V part(TimePartKind kind, bool utc = false) { return S(S::TimePart{1, kind, utc}); }
const V a_date = unknown_value(K::date_or_clock, "a date");

TEST(ClockTest, TheCurrentTimeIsTheDecidedCandlesAndItsPartsAreCandleParts) {
  // The UTC flag has to survive being split: TimeDayOfWeek(TimeGMT()) expects a UTC part, while
  // TimeHour(TimeCurrent()) expects a server part.
  const ExprCase cases[] = {
      {"TimeCurrent()", now()},
      {"TimeTradeServer()", now()},
      {"TimeGMT()", V::DateTime{0, 0, true, true}},
      {"TimeLocal()", unknown_value(K::date_or_clock)},
      {"GetTickCount()", unknown_value(K::date_or_clock)},
      {"StringToTime(\"10:00\")", unknown_value(K::date_or_clock)},
      {"Year()", part(TimePartKind::year)},
      {"DayOfWeek()", part(TimePartKind::day_of_week)},
      {"Minute()", part(TimePartKind::minute)},
      {"TimeHour(TimeCurrent())", part(TimePartKind::hour)},
      {"TimeDayOfWeek(TimeGMT())", part(TimePartKind::day_of_week, true)},
      {"TimeHour(3661)", a_date},  // a number is no moment of the candle
  };
  expect_values(cases);
}

TEST(TimeStructFieldTest, FieldsOfTheCurrentTimeAndOfATimeOfDay) {
  // Copies the result into pairs so that the tests below can index it by position.
  const auto fields = [](const V& time) {
    std::vector<std::pair<std::string_view, V>> out;
    for (const TimeField& f : time_struct_field(time)) out.emplace_back(f.name, f.value);
    return out;
  };
  // Picks positions 4 to 6 of the seven fields. With another count it records a failure and
  // returns an empty list, so the caller's size assertion stops the test before it indexes.
  const auto hour_min_sec = [&](const V& time) {
    const auto all = fields(time);
    EXPECT_EQ(all.size(), 7u);
    return all.size() == 7 ? std::vector<V>{all[4].second, all[5].second, all[6].second} : std::vector<V>{};
  };
  const auto all = fields(V::DateTime{0, 0, true, true});
  ASSERT_EQ(all.size(), 7u);
  const char* names[] = {"year", "mon", "day", "day_of_week", "hour", "min", "sec"};
  const V utc_expected[] = {part(TimePartKind::year, true),        part(TimePartKind::month, true),
                            part(TimePartKind::day_of_month, true), part(TimePartKind::day_of_week, true),
                            part(TimePartKind::hour, true),         part(TimePartKind::minute, true), num(0)};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(all[i].first, names[i]);
    EXPECT_TRUE(same_value(all[i].second, utc_expected[i])) << names[i];
  }
  struct Case {
    double offset;
    double hour, min, sec;
  };
  // The cases hold both ends of the day, 0 and 86399, and a value with each part set: 3661 is 3600
  // + 60 + 1, so 1, 1 and 1.
  for (const Case& c : {Case{3661, 1, 1, 1}, Case{0, 0, 0, 0}, Case{86399, 23, 59, 59}, Case{34200, 9, 30, 0}}) {
    const std::vector<V> got = hour_min_sec(midnight(c.offset));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(same_value(got[0], num(c.hour))) << c.offset;
    EXPECT_TRUE(same_value(got[1], num(c.min))) << c.offset;
    EXPECT_TRUE(same_value(got[2], num(c.sec))) << c.offset;
  }
  // Each of these breaks one condition: one second past the day, a negative time, a fraction of a
  // second, now with an offset, a candle further back, and two values that are no moment.
  for (const V& none : {midnight(86400), midnight(-1), midnight(0.5), now(60), now(0, 1), num(0), unknown_value(K::account)}) {
    EXPECT_TRUE(fields(none).empty()) << text_of(none);
  }
}

TEST(DateStructureTest, TimeToStructThenStructToTimeGivesATimeOfDay) {
  Program p(
      "MqlDateTime dt, gmt, later, fixed, seconds_only;\n"
      "void OnTick() {\n"
      "  r = TimeToStruct(TimeCurrent(), dt);\n"
      "  hour_now = dt.hour; sec_now = dt.sec;\n"
      "  dt.hour = 9; dt.min = 30;\n"
      "  open_time = StructToTime(dt);\n"
      "  TimeToStruct(TimeGMT(), gmt);\n"
      "  gmt.hour = 0; gmt.min = 0; gmt.sec = 0;\n"
      "  gmt_midnight = StructToTime(gmt);\n"
      "  TimeToStruct(TimeCurrent(), seconds_only);\n"
      "  seconds_only.sec = 0;\n"
      "  minute_start = StructToTime(seconds_only);\n"
      "  TimeToStruct(TimeCurrent() + 60, later);\n"
      "  whole = later; later_hour = later.hour;\n"
      "  TimeToStruct(D'2024.01.02 10:00', fixed);\n"
      "  fixed.hour = 9;\n"
      "  fixed_time = StructToTime(fixed);\n"
      "  literal = StructToTime(5);\n"
      "  TimeToStruct(TimeCurrent(), 5);\n"
      "}\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(same_value(p.global("r"), unknown_value(K::bookkeeping, "a time conversion")));
  EXPECT_TRUE(same_value(p.global("hour_now"), part(TimePartKind::hour)));
  EXPECT_TRUE(same_value(p.global("sec_now"), num(0)));
  // TimeToStruct left the seconds at 0, so setting hour 9 and minute 30 makes all three numbers: 9
  // * 3600 + 30 * 60 = 34200.
  EXPECT_TRUE(same_value(p.global("open_time"), midnight(34200)));
  // Setting the clock fields to 0 turns now into midnight, and the UTC flag stays with the result.
  EXPECT_TRUE(same_value(p.global("gmt_midnight"), V::DateTime{0, 0, false, true}));
  // Only the seconds were set, and to the 0 they already had. Hour and minute are still the
  // candle's, so the structure is the current time again.
  EXPECT_TRUE(same_value(p.global("minute_start"), now()));
  // A moment other than now or a time of day fills no field.
  EXPECT_TRUE(same_value(p.global("whole"), a_date));
  EXPECT_TRUE(same_value(p.global("later_hour"), a_date));
  // The fixed date filled no fields, so writing the hour alone is not enough to make a known time.
  EXPECT_TRUE(same_value(p.global("fixed_time"), a_date));
  // The literal 5 is no structure. The program's last call also passes 5 as its output and has to
  // run through without writing.
  EXPECT_TRUE(same_value(p.global("literal"), a_date));
}

TEST(DateStructureTest, FieldsWrittenInABranchMergeLikeAssignments) {
  Program p(
      "MqlDateTime dt;\n"
      "void OnTick() {\n"
      "  if (Close[1] > Open[1]) TimeToStruct(TimeCurrent(), dt); else TimeToStruct(TimeGMT(), dt);\n"
      "  h = dt.hour;\n"
      "}\n");
  (void)p.call("OnTick");
  const C up = p.compared("OnTick", "Close[1] > Open[1]", ComparisonOp::gt, close_at(1), price(PriceField::open));
  // The two branches fill the same field with different parts, so after the `if` the hour is a
  // choice on its condition: the server hour when it holds, the UTC hour otherwise.
  EXPECT_TRUE(same_value(p.global("h"), choice(up, part(TimePartKind::hour), part(TimePartKind::hour, true))));
}

}  // namespace
}  // namespace velmar::mql5
