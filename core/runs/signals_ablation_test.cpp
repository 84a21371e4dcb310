/*
 * Feeds small generated signal files to signals_ablation_run and checks the report's "ablation"
 * section: which columns were taken out, how the trades changed, which candles were covered and
 * what the notes say. Each test states its signals as arithmetic on the candle index, and
 * file_over turns that into CSV text whose times match the dataset. The expected trade counts can
 * therefore be worked out by hand. Two tests add an event calendar, one for the entries near an
 * event and one for the limits of the event window.
 */
#include "runs/ablation.hpp"

#include <gtest/gtest.h>

#include <string>

#include "runs/testing/runs_fixture.hpp"

namespace velmar::runs {
namespace {

using support::Json;

// Returned by value, so a test can set holdout_pct or event_window on its own copy without
// affecting the others.
strategy::BacktestSettings plain_settings() { return strategy::BacktestSettings{10'000, 0.1, 0, 0, std::nullopt, std::nullopt}; }

// One row per candle; the cells of column k at candle i come from `cell(k, i)`.
template <class Cell>
std::string file_over(const datasets::Dataset& d, const std::string& header, std::size_t columns, Cell cell) {
  // The header must name exactly `columns` columns, since nothing here compares the two. An empty
  // cell leaves nothing between its commas, which stands for an unknown value.
  std::string out = "time," + header + "\n";
  for (std::size_t i = 0; i < d.candles.size(); ++i) {
    // The candle's own open time starts the row, so each row belongs to one candle of the dataset.
    out += std::to_string(d.candles[i].open_time);
    // The comma is made a std::string first because the cells are often plain character pointers,
    // which cannot be joined with +.
    for (std::size_t k = 0; k < columns; ++k) out += std::string(",") + cell(k, i);
    out += "\n";
  }
  return out;
}

// Keeps the order of the components, so a comparison with its result checks the order as well as
// the names.
Json column_list(const Json& components) {
  Json out = Json::array();
  for (const Json& c : components) out.push_back(c["column"]);
  return out;
}

TEST(SignalsAblation, LoneEntryIsNotedAndTheExitMeasured) {
  const datasets::Dataset d = testing::make_dataset(40);
  const std::string text = file_over(d, "entry:dip,exit:pop", 2, [](std::size_t k, std::size_t i) {
    // Entries at candles 2, 12, 22 and 32, exits at 6, 16, 26 and 36: four separate positions over
    // 40 candles.
    return k == 0 ? (i % 10 == 2 ? "1" : "0") : (i % 10 == 6 ? "1" : "0");
  });
  auto report = signals_ablation_run(text, "f.csv", d, plain_settings(), nullptr);
  ASSERT_TRUE(report) << report.error();
  const Json& section = (*report)["ablation"];
  EXPECT_EQ(section["formatVersion"], 1);
  EXPECT_EQ(section["notes"], Json::array({"The entry has one rule (entry:dip). It is the strategy itself, so it is not "
                                           "removed."}));
  // Only the exit is listed; the lone entry appears in the notes instead.
  ASSERT_EQ(section["components"].size(), 1u);
  const Json& exit = section["components"][0];
  EXPECT_EQ(exit["column"], "exit:pop");
  EXPECT_EQ(exit["label"], "pop");
  EXPECT_EQ(exit["detail"], "Column exit:pop of f.csv");
  EXPECT_EQ(exit["removal"], "No exit rule. Positions close only at the end of the data.");
  EXPECT_EQ(exit["role"], "exit");
  EXPECT_EQ(exit["nodeId"], nullptr);
  EXPECT_EQ(exit["rule"], nullptr);
  // Without the exit the first position is held to the end: one trade instead of four.
  EXPECT_EQ(section["whole"]["trades"], 4);
  // The whole strategy's trades less those without the rule: 4 - 1 = 3.
  EXPECT_EQ(exit["tradeDifference"], 3);
  EXPECT_EQ(exit["sameTrades"], false);
  // With nothing held out, the measured range runs to the last of the 40 candles, index 39.
  EXPECT_EQ(section["endBar"], 39);
  EXPECT_EQ(section["outOfSampleExcluded"], false);
  EXPECT_EQ(section["toTime"], d.candles[39].open_time);
  EXPECT_EQ(section["fromTime"], d.candles[0].open_time);
  // No calendar was passed, so there are no events to measure entries against.
  EXPECT_FALSE((*report)["eventContext"].contains("withoutEntriesNear"));
  EXPECT_EQ((*report)["executionMode"], "backtest_signals_long_v1");
}

TEST(SignalsAblation, TwoEntryColumnsAreBothMeasuredOverAHeldOutRange) {
  const datasets::Dataset d = testing::make_dataset(80);
  const std::string text = file_over(d, "entry:a,entry:b", 2, [](std::size_t k, std::size_t i) {
    if (k == 1 && i < 5) return "";  // b is unknown at first: every run starts at candle 5
    // The condition groups as (i % 7 == 0 || k == 1): a signals at 0, 7, 14 and so on, b at every
    // candle from 5.
    return i % 7 == 0 || k == 1 ? "1" : "0";
  });
  strategy::BacktestSettings settings = plain_settings();
  settings.holdout_pct = 25;
  auto report = signals_ablation_run(text, "two.csv", d, settings, nullptr);
  ASSERT_TRUE(report) << report.error();
  const Json& section = (*report)["ablation"];
  EXPECT_EQ(column_list(section["components"]), Json::array({"entry:a", "entry:b"}));
  EXPECT_EQ(section["components"][0]["removal"], "Entries are decided without this rule.");
  // With two entry rules either can be removed and leave a strategy, so no note is needed.
  EXPECT_EQ(section["notes"], Json::array());
  EXPECT_EQ(section["firstTradableBar"], 5);
  EXPECT_EQ((*report)["firstTradableBar"], 5);
  EXPECT_EQ(section["outOfSampleExcluded"], true);
  // splitBar is the first held-out candle, so the measured range must stop one before it.
  EXPECT_EQ(section["endBar"], (*report)["validation"]["splitBar"].get<int>() - 1);
}

TEST(SignalsAblation, CoveredCalendarMeasuresEntriesNearEvents) {
  const datasets::Dataset d = testing::make_dataset(40);
  const std::string text = file_over(d, "entry:a,exit:x", 2, [](std::size_t k, std::size_t i) {
    // Entries at 0, 5, 10 and so on, exits three candles later, so each position is closed before
    // the next entry signal.
    return k == 0 ? (i % 5 == 0 ? "1" : "0") : (i % 5 == 3 ? "1" : "0");
  });
  // The calendar reaches a day past the candles at both ends, so the whole dataset lies within its
  // coverage.
  strategy::EventCalendar calendar{"test", std::string(64, 'c'), 0, d.candles.front().open_time - testing::kDayMillis,
                         d.candles.back().open_time + testing::kDayMillis,
                         {{d.candles[11].open_time, "fomc", "FOMC statement"}}};
  auto report = signals_ablation_run(text, "f.csv", d, plain_settings(), &calendar);
  ASSERT_TRUE(report) << report.error();
  ASSERT_EQ((*report)["eventContext"]["status"], "covered");
  const Json& near = (*report)["eventContext"]["withoutEntriesNear"];
  // The signal at candle 10 fills at the open of 11, the event's time.
  EXPECT_EQ(near["skippedSignals"], 1);
  // Skipping the entry at 10 removes just its own trade: its exit signal comes at 13, before the
  // next entry at 15, so the other trades stay the same.
  EXPECT_EQ(near["tradeDifference"], 1);
  EXPECT_EQ(near["sameTrades"], false);
}

TEST(SignalsAblation, EventWindowBounds) {
  const datasets::Dataset d = testing::make_dataset(20);
  const std::string text = file_over(d, "entry:a,exit:x", 2, [](std::size_t k, std::size_t i) {
    // Exactly one column signals at each candle: the entry when i is a multiple of 4, the exit
    // otherwise. Candle 4 gives 1,0 and candle 5 gives 0,1.
    return (i % 4 == 0) == (k == 0) ? "1" : "0";
  });
  strategy::EventCalendar calendar{"test", std::string(64, 'c'), 0, d.candles.front().open_time, d.candles.back().open_time,
                         {{d.candles[5].open_time, "fomc", "FOMC statement"}}};
  strategy::BacktestSettings settings = plain_settings();
  // 7 days are 7 * 24 * 60 = 10,080 minutes, so this is the longest time allowed, and it shows
  // that one side may be 0.
  settings.event_window = strategy::EventWindow{10'080, 0};
  EXPECT_TRUE(signals_ablation_run(text, "f.csv", d, settings, &calendar));
  // One minute over, now on the other side, so both sides are shown to have the limit.
  settings.event_window = strategy::EventWindow{0, 10'081};
  EXPECT_EQ(signals_ablation_run(text, "f.csv", d, settings, &calendar).error(),
            support::CodedError::make("invalid_event_window",
                                      "The time before and after an event can be at most 7 days each."));
  // A window of no length at all is refused with a message of its own.
  settings.event_window = strategy::EventWindow{0, 0};
  EXPECT_EQ(signals_ablation_run(text, "f.csv", d, settings, &calendar).error().message,
            "Set a time before or after an event, or both.");
}

}  // namespace
}  // namespace velmar::runs
