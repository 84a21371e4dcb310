/*
 * Checks line numbers at the edges of a line and of the text, and the choice among timeframe
 * counts, which rests on the map's own order when counts are equal.
 */
#include "mql5/graph/driver_operations.hpp"

#include <gtest/gtest.h>

namespace velmar::mql5 {
namespace {

TEST(DriverOperationsTest, ADecidedInputIsOnTheLineOfItsPlace) {
  const std::string source = "input int Period = 14;\nvoid OnTick() {\n  if (Period > 10) Buy();\n}";
  const std::vector<DecidedInputPlace> places = {
      {"Period", "14", 0},   {"Period", "14", 22},  // the line feed itself
      {"Period", "14", 23},  {"Fast", "", source.find("Period >")},
      {"Late", "1", 10'000},
  };
  EXPECT_EQ(decided_input_lines(source, places), (std::vector<DecidedInputLine>{
                                                     {"Period", "14", 1},
                                                     {"Period", "14", 1},
                                                     {"Period", "14", 2},
                                                     {"Fast", "", 3},
                                                     {"Late", "1", 4},
                                                 }));
  EXPECT_TRUE(decided_input_lines(source, {}).empty());
}

TEST(DriverOperationsTest, TheMostUsedTimeframeIsTheLaterOneAmongEqualCounts) {
  const TimeframeCounts tie = {{TimeframeArg::chart(), 2}, {TimeframeArg::of_minutes(60), 2}};
  EXPECT_TRUE(timeframe_arg_eq(most_used_timeframe(tie), TimeframeArg::of_minutes(60)));

  // 15 and 240 minutes tie at 3. The map sorts by minutes, so 240 is met later and wins, although
  // the list names it first.
  const TimeframeCounts counts = {{TimeframeArg::named("PERIOD_H1"), 1},
                                  {TimeframeArg::of_minutes(240), 3},
                                  {TimeframeArg::of_minutes(15), 3},
                                  {TimeframeArg::chart(), 1}};
  EXPECT_TRUE(timeframe_arg_eq(most_used_timeframe(counts), TimeframeArg::of_minutes(240)));
  EXPECT_TRUE(timeframe_arg_eq(most_used_timeframe({}), TimeframeArg::chart()));

  // The map's order: the chart timeframe, then minutes by number, then names by their bytes.
  std::vector<std::string> order;
  // The entries are listed out of order on purpose of the check: the sequence read back can come
  // only from TimeframeOrder.
  const TimeframeCounts all = {{TimeframeArg::named("b"), 1},
                               {TimeframeArg::of_minutes(60), 1},
                               {TimeframeArg::named("a"), 1},
                               {TimeframeArg::of_minutes(5), 1},
                               {TimeframeArg::chart(), 1}};
  for (const auto& [timeframe, count] : all) {
    // Minutes are written as numbers and the other kinds by name. The chart timeframe's name is
    // empty, which gives the first entry.
    order.push_back(timeframe.kind() == TimeframeArg::Kind::minutes ? std::to_string(timeframe.minutes())
                                                                    : std::string(timeframe.name()));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"", "5", "60", "a", "b"}));
}

}  // namespace
}  // namespace velmar::mql5
