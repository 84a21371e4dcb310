#include "runs/event_context.hpp"

#include <numeric>

#include <gtest/gtest.h>

namespace velmar::runs {
namespace {

using support::Json;

constexpr std::int64_t kHour = 3'600'000;

class EventContextTest : public ::testing::Test {
 protected:
  EventContextTest() : times(10) {
    for (std::size_t i = 0; i < times.size(); ++i) times[i] = static_cast<std::int64_t>(i) * kHour;
  }
  RunSpan span(std::size_t first = 0, std::size_t end = 10) const { return RunSpan{times, kHour, first, end}; }
  strategy::EventCalendar calendar(std::vector<strategy::CalendarEvent> events, std::int64_t from = 0, std::int64_t to = 10 * kHour) const {
    return strategy::EventCalendar{"src", "sha", 1, from, to, std::move(events)};
  }
  std::vector<std::int64_t> times;
  strategy::EventWindow window{60, 240};
};

TEST_F(EventContextTest, WithoutCalendarOnlyThreeKeys) {
  const Json ctx = event_context(nullptr, window, {}, span());
  EXPECT_EQ(ctx, (Json{{"formatVersion", 1}, {"status", "unavailable"}, {"window", window.to_value()}}));
}

TEST_F(EventContextTest, Coverage) {
  // fromTime = open of bar 2, toTime = close of bar 9.
  struct Case {
    std::int64_t from, to;
    const char* status;
  };
  const Case cases[] = {{2 * kHour, 10 * kHour, "covered"},
                        {2 * kHour + 1, 10 * kHour, "not_covered"},
                        {2 * kHour, 10 * kHour - 1, "not_covered"}};
  for (const Case& c : cases) {
    const strategy::EventCalendar cal = calendar({}, c.from, c.to);
    const Json ctx = event_context(&cal, window, {}, span(2));
    EXPECT_EQ(ctx["status"], c.status);
    EXPECT_EQ(ctx["fromTime"], 2 * kHour);
    EXPECT_EQ(ctx["toTime"], 10 * kHour);
    EXPECT_EQ(ctx.contains("events"), std::string(c.status) == "covered");
  }
  // First tradable bar past the end: the last measured candle.
  const strategy::EventCalendar cal = calendar({});
  EXPECT_EQ(event_context(&cal, window, {}, span(12, 5))["fromTime"], 4 * kHour);
}

TEST_F(EventContextTest, RunEventsAndKinds) {
  const strategy::EventCalendar cal = calendar({{2 * kHour - 1, "fomc", "before"},
                                      {2 * kHour, "fomc", "FOMC statement"},
                                      {3 * kHour, "us_cpi_release", "US CPI release"},
                                      {4 * kHour, "fomc", "FOMC other label"},
                                      {10 * kHour, "fomc", "at toTime"}});
  const Json ctx = event_context(&cal, window, {}, span(2));
  EXPECT_EQ(ctx["events"], 3);
  EXPECT_EQ(ctx["kinds"], Json::parse(R"([{"count":2,"kind":"fomc","label":"FOMC statement"},)"
                                      R"({"count":1,"kind":"us_cpi_release","label":"US CPI release"}])"));
  EXPECT_EQ(ctx["list"][0], (Json{{"time", 2 * kHour}, {"kind", "fomc"}, {"label", "FOMC statement"}}));
  EXPECT_EQ(ctx["exposed"], Json::parse(R"({"netPnl":0.0,"otherNetPnl":0.0,"otherTrades":0,"trades":0})"));
}

TEST_F(EventContextTest, TradeBoundariesPerExitReason) {
  // Events at the open of bars 2, 5 and 7.
  const strategy::EventCalendar cal = calendar({{2 * kHour, "a", "A"}, {5 * kHour, "b", "B"}, {7 * kHour, "c", "C"}});
  const std::vector<EventTrade> trades = {
      {2, 4, 1.0, false},   // entry at an event: counts
      {3, 5, 2.0, false},   // exit signal at the open of bar 5: the event there does not count
      {3, 4, 4.0, true},    // a stop during bar 4 holds to its end (5h): still not the event at 5h
      {6, 6, 8.0, true},    // a stop in bar 6 holds until 7h: the event at 7h does not count
      {4, 7, 16.0, true},   // held through bars 5 and 7
  };
  const Json ctx = event_context(&cal, window, trades, span());
  EXPECT_EQ(ctx["tradesAtEvents"], Json::parse("[0,4]"));
  EXPECT_EQ(ctx["tradeEvents"], Json::parse("[[0],[1,2]]"));
  EXPECT_EQ(ctx["exposed"], Json::parse(R"({"netPnl":17.0,"otherNetPnl":14.0,"otherTrades":3,"trades":2})"));

  const std::vector<EventTrade> through_end = {{3, 4, 1.0, true}};
  const strategy::EventCalendar inside = calendar({{4 * kHour + 30 * 60'000, "a", "A"}});
  EXPECT_EQ(event_context(&inside, window, through_end, span())["tradesAtEvents"], Json::parse("[0]"));
  const std::vector<EventTrade> at_open = {{3, 4, 1.0, false}};
  EXPECT_EQ(event_context(&inside, window, at_open, span())["tradesAtEvents"], Json::array());
}

}  // namespace
}  // namespace velmar::runs
