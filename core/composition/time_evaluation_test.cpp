/*
 * Runs execute_time_op on small synthetic timelines and compares the results with values worked
 * out by hand. The helpers build inputs with a single port from an open time and an interval:
 * timeline makes a series, candles_of makes candles, and between and session add window params and
 * unwrap the result. Expected values follow the close time, which is the open time plus the
 * interval, so hourly candle i of a day that starts at midnight is judged at (i + 1):00. The last
 * test checks the list from time_definitions and passes it through the registry.
 */
#include "composition/time_evaluation.hpp"

#include <gtest/gtest.h>

#include "composition/registry.hpp"
#include "composition/testing/series_fixture.hpp"
#include "composition/time_kinds.hpp"

namespace velmar::composition {
namespace {

using testing::observed;
using testing::Observed;
using testing::series_on;
using testing::test_axis;
// The unknown entry in inputs and in expected results.
constexpr std::nullopt_t u = std::nullopt;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kMonday = 1'711'929'600'000;   // 2024-04-01 00:00 UTC
constexpr std::int64_t kSunday = 1'711'843'200'000;   // 2024-03-31 00:00 UTC
constexpr std::int64_t kNewYear = 1'704'067'200'000;  // 2024-01-01 00:00 UTC

// Every value is unknown on purpose: a known output can then come from the time axis alone.
NodeInputs timeline(std::size_t n, std::uint32_t interval_seconds, std::int64_t first_open) {
  Alignment axis = test_axis(n, interval_seconds, first_open);
  return {{"series", NodeValue(series_on(axis, Observed(n, u)))}};
}

// Reads the first candle of a one-candle timeline. A failed call returns -1, which no time part
// can equal, so the caller's comparison fails as well.
double part_of(std::int64_t open, std::uint32_t interval_seconds, double offset, const char* part) {
  auto result =
      execute_time_op(TimeOp::part, timeline(1, interval_seconds, open), {{"part", part}, {"utc_offset", offset}});
  EXPECT_TRUE(result) << part << ": " << result.error();
  return result ? *result->series()->values.at(0) : -1;
}

TEST(CandleTime, PartsOfTheLocalCloseTime) {
  struct Case {
    std::int64_t open;
    std::uint32_t interval;
    double offset;
    const char* part;
    double expected;
  };
  // The candle opening Monday 07:00 closes at 08:00, minute 480; at +5.5 hours that is 13:30,
  // minute 13 * 60 + 30 = 810. The daily candle opening Sunday 31 March closes on Monday 1 April
  // at 00:00, hence day 1, month 4, hour 0. The New Year candle closes at 05:00 UTC, which at -12
  // hours is 17:00 on 31 December. The one opening at -2 hours closes at 23:00 on Wednesday 31
  // December 1969, so negative times must round down, not toward zero.
  std::vector<Case> cases = {
      {kMonday + 7 * kHour, 3600, 0, "hour", 8},
      {kMonday + 7 * kHour, 3600, 0, "minute", 0},
      {kMonday + 7 * kHour, 3600, 0, "minute_of_day", 480},
      {kMonday + 7 * kHour, 3600, 0, "day_of_week", 1},
      {kMonday + 7 * kHour, 3600, 5.5, "hour", 13},
      {kMonday + 7 * kHour, 3600, 5.5, "minute", 30},
      {kMonday + 7 * kHour, 3600, 5.5, "minute_of_day", 810},
      {kSunday, 86'400, 0, "day_of_week", 1},
      {kSunday, 86'400, 0, "day_of_month", 1},
      {kSunday, 86'400, 0, "month", 4},
      {kSunday, 86'400, 0, "hour", 0},
      {kNewYear + 4 * kHour, 3600, -12, "day_of_month", 31},
      {kNewYear + 4 * kHour, 3600, -12, "month", 12},
      {kNewYear + 4 * kHour, 3600, -12, "hour", 17},
      {-2 * kHour, 3600, 0, "day_of_week", 3},
      {-2 * kHour, 3600, 0, "day_of_month", 31},
      {-2 * kHour, 3600, 0, "hour", 23},
      {kMonday, 3600, 14, "day_of_week", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(part_of(c.open, c.interval, c.offset, c.part), c.expected) << c.part << " at " << c.open;
  }
}

TEST(CandleTime, KnownWithNoWarmupWhateverTheInput) {
  NodeInputs inputs = timeline(3, 3600, 0);
  Series input = *inputs.at("series").series();
  // A warmup of 20 on a three-candle input must not reach the output, because the clock does not
  // depend on the input's values.
  input.warmup = 20;
  inputs.at("series") = NodeValue(input);
  // One param map serves both ops: part ignores the window keys, and between needs them.
  for (TimeOp op : {TimeOp::part, TimeOp::between}) {
    auto result = execute_time_op(
        op, inputs, {{"utc_offset", 0}, {"start_hour", 8}, {"start_minute", 0}, {"end_hour", 17}, {"end_minute", 0}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->series()->warmup, 0u);
    EXPECT_EQ(result->series()->values.leading_unknown(), 0u);
  }
  // Without a part param the hour is used. Three hourly candles from the epoch close at 1:00, 2:00
  // and 3:00.
  auto hours = execute_time_op(TimeOp::part, inputs, {{"utc_offset", 0}});
  EXPECT_EQ(observed(*hours), (Observed{1, 2, 3}));
  EXPECT_EQ(hours->series()->unit, Unit::ratio());
}

// Runs the window over the 24 hourly candles of one Monday. The last closes at the next midnight,
// so its time of day is 0, not 24:00. A failure gives an empty list.
Observed between(double start_hour, double start_minute, double end_hour, double end_minute) {
  auto result = execute_time_op(TimeOp::between, timeline(24, 3600, kMonday),
                                {{"start_hour", start_hour},
                                 {"start_minute", start_minute},
                                 {"end_hour", end_hour},
                                 {"end_minute", end_minute},
                                 {"utc_offset", 0}});
  EXPECT_TRUE(result) << result.error();
  return result ? observed(*result) : Observed{};
}

TEST(TimeBetween, DailyWindows) {
  // Candle i closes at (i + 1):00.
  Observed day = between(8, 0, 17, 0);
  // The start is inside the window and the end is outside: index 7 closes at 08:00 and gives 1,
  // index 16 closes at 17:00 and gives 0.
  EXPECT_EQ(day[7], 1);
  EXPECT_EQ(day[15], 1);
  EXPECT_EQ(day[16], 0);
  EXPECT_EQ(day[6], 0);
  // With From later than To the window wraps. Indexes 21, 22, 23 and 0 close at 22:00, 23:00,
  // 00:00 and 01:00; index 1 closes at 02:00, the excluded end.
  Observed night = between(22, 0, 2, 0);
  for (std::size_t i : {21u, 22u, 23u, 0u}) EXPECT_EQ(night[i], 1) << i;
  for (std::size_t i : {1u, 20u}) EXPECT_EQ(night[i], 0) << i;
  // Equal ends mean an empty window, not a full day, and the answer is a known 0 rather than
  // unknown.
  EXPECT_EQ(between(9, 30, 9, 30), Observed(24, 0.0));
}

TEST(TimeParams, Failures) {
  struct Failure {
    const char* name;
    TimeOp op;
    NodeInputs inputs;
    ParamValues params;
    CodedError error;
  };
  ParamValues window = {{"start_hour", 8}, {"start_minute", 0}, {"end_hour", 17}, {"end_minute", 0}, {"utc_offset", 0}};
  // Copies the valid window and replaces or adds one key, so a case built with it alone differs
  // from a working call in one place.
  auto with = [&](const char* key, nlohmann::json value) {
    ParamValues p = window;
    p[key] = std::move(value);
    return p;
  };
  NodeInputs series = timeline(2, 3600, 0);
  // A series under the candles name: the port is found but has the wrong shape, which must give a
  // different error from a missing port.
  NodeInputs no_candles = {{"candles", series.at("series")}};
  const CodedError offset_grid{"parameter", "The UTC offset goes from -12 to 14 hours in steps of half an hour."};
  const CodedError time_range{"parameter", "A time of day needs an hour from 0 to 23 and a minute from 0 to 59."};
  std::vector<Failure> failures = {
      {"no series", TimeOp::part, {}, window, {"missing_input", "series"}},
      {"no candles", TimeOp::session_high, series, window, {"missing_input", "candles"}},
      {"series for candles",
       TimeOp::session_low,
       no_candles,
       window,
       {"shape", "Candles are required. Connect a Candles node."}},
      {"offset 5.25", TimeOp::part, series, with("utc_offset", 5.25), offset_grid},
      {"offset -12.5", TimeOp::part, series, with("utc_offset", -12.5), offset_grid},
      {"offset 14.5", TimeOp::between, series, with("utc_offset", 14.5), offset_grid},
      {"offset as text", TimeOp::part, series, with("utc_offset", "0"), {"parameter", "utc_offset is required."}},
      {"offset before the window", TimeOp::between, series,
       [&] {
         // Two faults at once, offset 99 and start hour 24. The expected offset error fixes the
         // order of the checks: offset first, then the window.
         ParamValues p = with("utc_offset", 99);
         p["start_hour"] = 24;
         return p;
       }(),
       offset_grid},
      {"start hour 24", TimeOp::between, series, with("start_hour", 24), time_range},
      {"start hour 7.5", TimeOp::between, series, with("start_hour", 7.5), time_range},
      {"end minute missing",
       TimeOp::between,
       series,
       [&] {
         ParamValues p = window;
         p.erase("end_minute");
         return p;
       }(),
       {"parameter", "end_minute is required."}},
      {"unsupported part", TimeOp::part, series, with("part", "second"), {"parameter", "Unsupported time part."}},
  };
  for (Failure& f : failures) {
    auto result = execute_time_op(f.op, f.inputs, f.params);
    ASSERT_FALSE(result) << f.name;
    EXPECT_EQ(result.error(), f.error) << f.name;
  }
  // The part name is judged when a time is read, so an unsupported part on an empty timeline
  // succeeds with an empty series.
  auto empty_part = execute_time_op(TimeOp::part, timeline(0, 3600, 0), with("part", "second"));
  ASSERT_TRUE(empty_part);
  EXPECT_TRUE(empty_part->series()->values.empty());
}

// Candles with the given highs and lows (open and close at the low); a null high makes a null candle.
NodeInputs candles_of(const Observed& highs, const Observed& lows, std::uint32_t interval_seconds,
                      std::int64_t first_open) {
  Alignment axis = test_axis(highs.size(), interval_seconds, first_open);
  Observed volume;
  // A null high makes the volume null too, but open, low and close come from lows. To blank a
  // whole candle, the caller must also put a null at the same index of lows.
  for (const auto& h : highs) volume.push_back(h ? std::optional<double>(1) : u);
  Candles c{Unit::price("USD"),         axis,
            Observations::from(lows),   Observations::from(highs),
            Observations::from(lows),   Observations::from(lows),
            Observations::from(volume), 0};
  return {{"candles", NodeValue(std::move(c))}};
}

// Whole-hour sessions at offset 0; a failure is reported and gives an empty list.
Observed session(TimeOp op, const NodeInputs& candles, double start_hour, double end_hour) {
  auto result = execute_time_op(
      op, candles,
      {{"start_hour", start_hour}, {"start_minute", 0}, {"end_hour", end_hour}, {"end_minute", 0}, {"utc_offset", 0}});
  EXPECT_TRUE(result) << result.error();
  return result ? observed(*result) : Observed{};
}

// Writes an expected result as unknown values followed by (count, value) runs: filled(2, {{3, 9}})
// is two unknowns and then 9, 9, 9.
Observed filled(std::size_t unknown, std::vector<std::pair<std::size_t, double>> runs) {
  Observed out(unknown, u);
  for (auto [count, value] : runs) out.insert(out.end(), count, value);
  return out;
}

TEST(Session, HighsAndLowsOfTheLatestEndedSession) {
  // Day one's session holds highs 5, 9, 7, ...; candles outside it are far higher; day two's
  // session ends at index 30.
  Observed highs = {5, 9, 7, 1, 2, 3, 4};
  // Seven session candles plus 17 outside it fill day one. A 100 in the result would mean that a
  // candle outside the session was counted.
  highs.insert(highs.end(), 17, 100);
  for (double h : {11, 12, 13, 14, 15, 16, 18}) highs.push_back(h);
  Observed lows;
  for (const auto& h : highs) lows.push_back(*h - 1);
  NodeInputs candles = candles_of(highs, lows, 3600, kMonday);
  // Index 6 closes at 07:00 and ends the first session, so six values are unknown. The high 9
  // holds for indexes 6 to 29, and index 30 brings 18.
  EXPECT_EQ(session(TimeOp::session_high, candles, 0, 7), filled(6, {{24, 9}, {1, 18}}));
  // Lows are the highs minus 1: the smallest is 1 - 1 = 0 on day one and 11 - 1 = 10 on day two.
  EXPECT_EQ(session(TimeOp::session_low, candles, 0, 7), filled(6, {{24, 0}, {1, 10}}));

  // One null candle inside the session spoils the whole session, not just its own index, so
  // nothing is known until the second session ends at index 30.
  Observed one_null = highs;
  one_null[3] = u;
  Observed null_lows = lows;
  null_lows[3] = u;
  EXPECT_EQ(session(TimeOp::session_high, candles_of(one_null, null_lows, 3600, kMonday), 0, 7), filled(30, {{1, 18}}));
}

TEST(Session, DataStartingInsideASession) {
  Observed highs;
  for (int i = 0; i < 30; ++i) highs.push_back(i + 1);
  // The data opens at 03:00, so the first session lacks three candles and gives no value although
  // its end is seen. The next one spans indexes 21 to 27, with a highest high of 28.
  NodeInputs candles = candles_of(highs, highs, 3600, kMonday + 3 * kHour);
  EXPECT_EQ(session(TimeOp::session_high, candles, 0, 7), filled(27, {{3, 28}}));
}

TEST(Session, AcrossMidnightBefore1970) {
  Observed highs;
  for (int i = 0; i < 12; ++i) highs.push_back(i + 1);
  // The data opens at 20:00 on 31 December 1969. The 22:00 to 06:00 session covers indexes 2 to 9,
  // across the zero of the time scale, so its high is 10 and its low is 3.
  NodeInputs candles = candles_of(highs, highs, 3600, -4 * kHour);
  EXPECT_EQ(session(TimeOp::session_high, candles, 22, 6), filled(9, {{3, 10}}));
  EXPECT_EQ(session(TimeOp::session_low, candles, 22, 6), filled(9, {{3, 3}}));
}

TEST(Session, CandlesLongerThanTheSessionAndEqualEnds) {
  // Four-hour candles run 00:00 to 04:00 and 04:00 to 08:00, so none lies whole inside 01:00 to
  // 07:00. All 12 values stay unknown and the warmup equals the full length.
  NodeInputs candles = candles_of(Observed(12, 5.0), Observed(12, 4.0), 4 * 3600, kMonday);
  auto result =
      execute_time_op(TimeOp::session_high, candles,
                      {{"start_hour", 1}, {"start_minute", 0}, {"end_hour", 7}, {"end_minute", 0}, {"utc_offset", 0}});
  ASSERT_TRUE(result);
  EXPECT_EQ(observed(*result), Observed(12, u));
  EXPECT_EQ(result->series()->warmup, 12u);
  // Equal ends are an error for a session, unlike for between, where they give an empty window.
  auto equal = execute_time_op(
      TimeOp::session_low, candles,
      {{"start_hour", 9}, {"start_minute", 30}, {"end_hour", 9}, {"end_minute", 30}, {"utc_offset", 0}});
  EXPECT_EQ(equal.error(), (CodedError{"parameter", "A session needs different start and end times."}));
}

TEST(TimeKinds, DefinitionsPassTheRegistryChecks) {
  std::vector<Definition> kinds = time_definitions();
  ASSERT_EQ(kinds.size(), 4u);
  EXPECT_EQ(kinds[0].kind, "official.candle_time@1");
  EXPECT_EQ(kinds[3].kind, "official.session_low@1");
  // Params 0 and 2 are the start and end hours. The session kinds override them to 0 and 7, while
  // time_between, checked below, keeps 17.
  EXPECT_EQ(std::get<NumberParam>(kinds[2].params[0].kind).default_value, 0);
  EXPECT_EQ(std::get<NumberParam>(kinds[2].params[2].kind).default_value, 7);
  EXPECT_EQ(std::get<NumberParam>(kinds[1].params[2].kind).default_value, 17);
  EXPECT_EQ(kinds[1].preview->bounds, (std::pair{0.0, 1.0}));
  auto registry = index_definitions(kinds);
  EXPECT_TRUE(registry) << registry.error();
}

}  // namespace
}  // namespace velmar::composition
