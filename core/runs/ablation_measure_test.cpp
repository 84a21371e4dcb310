/*
 * Pins down the edges of the ablation measurements and the wording of the risk rule labels. The
 * measure tests go from comparing trades, through the effect word, to the whole JSON object, then
 * from the event window for single fill times to the filter over a series of signals. The label
 * tests fill in risk settings and compare the candidates built from them.
 */
#include "runs/ablation_measure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runs/ablation_risk_rules.hpp"

namespace velmar::runs {
namespace {

using simulation::DailyLimit;
using simulation::RiskSettings;
using simulation::SimTrade;
using simulation::StopRule;
using simulation::StrategySignal;
using simulation::TargetRule;

// The variants differ from t in one field each, so a comparison that left out the exit reason or
// the fees would be caught.
TEST(AblationMeasure, TradesCompareFieldByField) {
  const SimTrade t{3, 100.5, 7, 110.0, 2, 0.4, simulation::ExitReason::signal};
  SimTrade other_reason = t;
  other_reason.exit_reason = simulation::ExitReason::time;
  SimTrade nan_fees = t;
  nan_fees.fees = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(trades_equal(std::vector{t, t}, std::vector{t, t}));
  EXPECT_FALSE(trades_equal(std::vector{t}, std::vector{t, t}));
  EXPECT_FALSE(trades_equal(std::vector{t}, std::vector{other_reason}));
  // Both sides hold the same values, yet NaN is unequal to itself, so a trade with NaN fees never
  // matches even its own copy.
  EXPECT_FALSE(trades_equal(std::vector{nan_fees}, std::vector{nan_fees}));
}

// The threshold itself already counts as an effect: 0.9e-9 gives "none" in both directions, 1e-9
// does not. With equal trades even a contribution of 5 is "none".
TEST(AblationMeasure, Effect) {
  EXPECT_EQ(contribution_effect(true, 5), "none");
  EXPECT_EQ(contribution_effect(false, 0.9e-9), "none");
  EXPECT_EQ(contribution_effect(false, -0.9e-9), "none");
  EXPECT_EQ(contribution_effect(false, 1e-9), "helped");
  EXPECT_EQ(contribution_effect(false, -1e-9), "hurt");
  EXPECT_EQ(contribution_effect(false, std::numeric_limits<double>::quiet_NaN()), "hurt");
}

// The return contribution is 4 - 6.5 = -2.5, so the part hurt. The drawdown difference is infinite
// and must come out as null. The run has no trades against the whole's one, which gives a
// difference of 1 and unequal trades.
TEST(AblationMeasure, MeasuredAgainstTheWhole) {
  simulation::SimulationResult whole_run;
  whole_run.trades = {SimTrade{1, 10, 2, 11, 1, 0, simulation::ExitReason::signal}};
  simulation::SimulationResult run;
  simulation::Metrics whole_metrics;
  whole_metrics.total_return_pct = 4;
  whole_metrics.max_drawdown_pct = 1;
  whole_metrics.trades = 1;
  simulation::Metrics run_metrics;
  run_metrics.total_return_pct = 6.5;
  run_metrics.max_drawdown_pct = std::numeric_limits<double>::infinity();
  // A RunComparison holds only a pointer to its result, so both results have to outlive the call;
  // the metrics are held by value.
  const support::Json m = measure_against_whole({&whole_run, whole_metrics}, {&run, run_metrics});
  EXPECT_EQ(m["returnContributionPp"], -2.5);
  EXPECT_EQ(m["drawdownContributionPp"], nullptr);
  EXPECT_EQ(m["tradeDifference"], 1);
  EXPECT_EQ(m["sameTrades"], false);
  EXPECT_EQ(m["effect"], "hurt");
  EXPECT_EQ(m["metrics"], run_metrics.to_value());
}

// The window runs from 60 minutes before an event to 240 after it, and each end is tried on both
// sides of its one-millisecond boundary.
TEST(AblationMeasure, NearEventWindowIncludesItsStartNotItsEnd) {
  const std::int64_t e = 1'000'000'000;
  const std::vector<strategy::CalendarEvent> events = {{e, "fomc", "FOMC statement"}, {e + 86'400'000, "us_cpi_release", "US CPI release"}};
  const strategy::EventWindow w{60, 240};
  EXPECT_TRUE(mark_entries_near_events(e - 60 * 60'000, events, w));
  EXPECT_FALSE(mark_entries_near_events(e - 60 * 60'000 - 1, events, w));
  EXPECT_TRUE(mark_entries_near_events(e + 240 * 60'000 - 1, events, w));
  EXPECT_FALSE(mark_entries_near_events(e + 240 * 60'000, events, w));
  // The first event's window is long over here, so the search has to move on to the second event.
  EXPECT_TRUE(mark_entries_near_events(e + 86'400'000, events, w));
  // A day after the last event the search runs off the end of the list, as it does at once for the
  // empty list below. Both must answer false.
  EXPECT_FALSE(mark_entries_near_events(e + 86'400'000 * 2, events, w));
  EXPECT_FALSE(mark_entries_near_events(e, {}, w));
}

TEST(AblationMeasure, SkipsTrueSignalsNearEventsBeforeTheEndOfTheRange) {
  // Hourly candles; a signal at candle i fills at the open of candle i + 1.
  const std::int64_t hour = 3'600'000;
  std::vector<std::int64_t> open_times;
  // Candles open at 0h to 7h, so signal i fills at (i + 1) hours.
  for (int i = 0; i < 8; ++i) open_times.push_back(i * hour);
  strategy::EventCalendar calendar;
  calendar.events = {{3 * hour, "fomc", "FOMC statement"}, {7 * hour, "fomc", "FOMC statement"}};
  const auto Y = StrategySignal::yes;
  const auto N = StrategySignal::no;
  const auto U = StrategySignal::unknown;
  const std::vector<StrategySignal> signals = {Y, Y, U, Y, Y, Y, Y, Y};
  // Window: 60 minutes before, 60 after. Near the events: fills at 2h (signal 1), 3h (signal 2, unknown) and
  // 6h (signal 5); the fill at 4h is at event + after. The range ends at 6, so signal 6 (fill 7h) is left
  // alone; signal 1 lies before the first tradable bar and still counts.
  const RunSpan span{open_times, hour, 5, 6};
  // The two windows are [2h, 4h) and [6h, 8h). Signals 0 and 4 fill at 1h and 5h, outside both,
  // and stay as they are.
  const NearEventSkip skip = skip_entries_near_events(signals, span, calendar, strategy::EventWindow{60, 60});
  EXPECT_EQ(skip.signals, (std::vector<StrategySignal>{Y, N, U, Y, Y, N, Y, Y}));
  EXPECT_EQ(skip.skipped, 2u);
}

// The rules are set in the reverse of the expected order, which shows that the result follows the
// fixed rule order and not the order of assignment.
TEST(AblationRiskRules, LabelsInRuleOrder) {
  RiskSettings risk;
  risk.daily_limit = DailyLimit{1, -5};
  risk.time_exit_bars = 12;
  risk.take_profit = TargetRule::risk_multiple(1.5);
  // A stop of the ATR kind adds no detail, so its label is just "Trailing stop".
  risk.trailing_stop = StopRule::atr(2);
  risk.stop_loss = StopRule::percent(2);
  const auto candidates = risk_rule_candidates(risk, " at Lowest", " at Highest");
  std::vector<std::string> labels;
  std::vector<std::string_view> rules;
  for (const auto& c : candidates) {
    labels.push_back(c.label);
    rules.push_back(risk_rule_value(c.rule));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Stop loss 2%", "Trailing stop", "Take profit 1.5 R", "Time exit 12 bars",
                                              "At most 1 entry per day from midnight UTC-5"}));
  EXPECT_EQ(rules, (std::vector<std::string_view>{"stop_loss", "trailing_stop", "take_profit", "time_exit",
                                                  "max_entries_per_day"}));
}

TEST(AblationRiskRules, LevelAndOtherForms) {
  // Reads the first candidate without a check, so the settings passed in must hold at least one
  // rule.
  const auto label_of = [](RiskSettings risk) { return risk_rule_candidates(risk, " at Lowest", " at Highest")[0].label; };
  RiskSettings r;
  r.stop_loss = StopRule::level();
  EXPECT_EQ(label_of(r), "Stop loss at Lowest");
  // Clearing the settings between cases matters: a stop loss left over from the case above would
  // come first and be the label read.
  r = {};
  r.trailing_stop = StopRule::percent(5.5);
  EXPECT_EQ(label_of(r), "Trailing stop 5.5%");
  r = {};
  r.take_profit = TargetRule::level();
  EXPECT_EQ(label_of(r), "Take profit at Highest");
  r = {};
  r.take_profit = TargetRule::percent(3);
  EXPECT_EQ(label_of(r), "Take profit 3%");
  r = {};
  // An offset of zero leaves out the midnight part, and a count other than one takes the plural.
  r.daily_limit = DailyLimit{3, 0};
  EXPECT_EQ(label_of(r), "At most 3 entries per day");
  r = {};
  r.daily_limit = DailyLimit{2, 5.5};
  EXPECT_EQ(label_of(r), "At most 2 entries per day from midnight UTC+5.5");
  EXPECT_TRUE(risk_rule_candidates(RiskSettings{}, "", "").empty());
}

}  // namespace
}  // namespace velmar::runs
