/*
 * Checks the merging of rules on hand-written state lists and then the whole path from CSV text to
 * finished report. The first two tests call combine_signal_rules directly, so each candle's
 * outcome can be read off the lists. The others build a file over a generated dataset and look at
 * the trades, the first tradable bar, the description of the file and the errors that come back.
 */
#include "runs/signals_backtest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runs/testing/runs_fixture.hpp"

namespace velmar::runs {
namespace {

using simulation::StrategySignal;
using support::Json;

// Short names let the state lists line up by candle; the S prefix marks a combined result as
// opposed to a single rule's input.
constexpr auto U = SignalState::unknown;
constexpr auto Y = SignalState::yes;
constexpr auto N = SignalState::no;
constexpr auto SU = StrategySignal::unknown;
constexpr auto SY = StrategySignal::yes;
constexpr auto SN = StrategySignal::no;

SignalRule rule(SignalSide side, std::string name, std::vector<SignalState> values) {
  return SignalRule{std::move(name), side, std::move(values)};
}

strategy::BacktestSettings plain_settings() { return strategy::BacktestSettings{10'000, 0, 0, 0, std::nullopt, std::nullopt}; }

// A file over the dataset's candles with one row per given candle index: "time,<header>" then rows.
std::string signals_csv(const datasets::Dataset& d, const std::string& header,
                        const std::vector<std::pair<std::size_t, std::string>>& rows) {
  // Rows name candles by their open time as an integer, and an index missing from rows becomes a
  // candle without a row. Each cells string already holds its own commas, with one cell per rule.
  std::string out = "time," + header + "\n";
  for (const auto& [i, cells] : rows) out += std::to_string(d.candles[i].open_time) + "," + cells + "\n";
  return out;
}

// Each position in the lists is one candle. For the entry, candle 1 pairs yes with no and gives
// no, while candle 2 pairs no with unknown and gives unknown. For the exit, candle 1 pairs yes
// with unknown and gives yes, while candle 2 pairs unknown with no and gives unknown.
TEST(CombineSignalRules, EntryNeedsEveryRuleAndExitAnyRule) {
  const std::vector<SignalRule> rules = {
      rule(SignalSide::entry, "a", {Y, Y, N, U, U, Y}), rule(SignalSide::entry, "b", {Y, N, U, N, Y, Y}),
      rule(SignalSide::exit, "c", {N, Y, U, U, N, N}), rule(SignalSide::exit, "d", {N, U, N, U, U, N})};
  const CompiledBacktest c = combine_signal_rules(rules);
  EXPECT_EQ(c.entry.signals, (std::vector<StrategySignal>{SY, SN, SU, SU, SU, SY}));
  EXPECT_EQ(c.entry.warmup, 0u);
  // A known no is stored as 0.0, which is not the same as the missing value of an unknown candle.
  EXPECT_EQ(c.entry.values, composition::Observations::from({1.0, 0.0, std::nullopt, std::nullopt, std::nullopt, 1.0}));
  ASSERT_TRUE(c.exit);
  EXPECT_EQ(c.exit->signals, (std::vector<StrategySignal>{SN, SY, SU, SU, SU, SN}));
  EXPECT_EQ(c.entry_node_id, "signals:entry");
  EXPECT_EQ(c.entry_source_id, "signals:entry");
  EXPECT_EQ(c.exit_node_id, std::optional<std::string>("signals:exit"));
  EXPECT_EQ(c.risk, simulation::RiskSettings{});
  EXPECT_TRUE(c.open_times.empty());
  EXPECT_TRUE(c.nodes.empty());

  // Leaving out both exits' first (position 2) keeps d; leaving out entry a makes b the entry.
  const CompiledBacktest without_c = combine_signal_rules(rules, 2);
  EXPECT_EQ(without_c.exit->signals, (std::vector<StrategySignal>{SN, SU, SN, SU, SU, SN}));
  EXPECT_EQ(without_c.exit->warmup, 0u);
  // With a gone, b alone decides, so candles 3 and 4 turn from unknown into no and yes.
  EXPECT_EQ(combine_signal_rules(rules, 0).entry.signals, (std::vector<StrategySignal>{SY, SN, SU, SN, SY, SY}));
}

TEST(CombineSignalRules, WarmupAndMissingExit) {
  const std::vector<SignalRule> rules = {rule(SignalSide::entry, "a", {U, U, Y, N}),
                                         rule(SignalSide::exit, "x", {U, U, U, U})};
  const CompiledBacktest c = combine_signal_rules(rules);
  EXPECT_EQ(c.entry.warmup, 2u);
  // An exit that is never known keeps the full length of 4 as its warmup. The first tradable bar
  // waits for it although the entry is known from candle 2, and 4 lies past the last index, 3.
  EXPECT_EQ(c.exit->warmup, 4u);
  EXPECT_EQ(first_tradable_bar(c, 4), 4u);
  // Dropping the only exit rule removes the exit altogether, ids included, rather than leaving an
  // unknown one.
  const CompiledBacktest entries_only = combine_signal_rules(rules, 1);
  EXPECT_FALSE(entries_only.exit);
  EXPECT_FALSE(entries_only.exit_node_id);
  EXPECT_FALSE(entries_only.exit_source_id);
}

TEST(SignalsBacktest, ReportDescribesTheFileNotAGraph) {
  const datasets::Dataset d = testing::make_dataset(30);
  // Candles 5 and 7 have no row and the last row has an empty exit cell, so both kinds of unknown
  // occur. The capitals and the space in the header check that the report shows the column in its
  // plain form.
  const std::string text = signals_csv(d, "ENTRY: fast,exit:slow", {{3, "1,0"}, {4, "0,0"}, {6, "0,1"}, {8, "1,"}});
  auto report = signals_backtest_run(text, "mine.csv", d, plain_settings(), nullptr);
  ASSERT_TRUE(report) << report.error();
  for (const char* key : {"graphSnapshot", "definitions", "sourceBindings", "entryNode", "exitNode"})
    EXPECT_FALSE(report->contains(key)) << key;
  EXPECT_EQ((*report)["executionMode"], "backtest_signals_long_v1");
  const Json& info = (*report)["signalsFile"];
  EXPECT_EQ(info["candles"], 30);
  EXPECT_EQ(info["fileName"], "mine.csv");
  EXPECT_EQ(info["intervalSeconds"], 86'400);
  EXPECT_EQ(info["rows"], 4);
  EXPECT_EQ(info["symbol"], "BTCUSDT");
  // Only the length is checked: a SHA-256 digest is 32 bytes, or 64 hex digits.
  EXPECT_EQ(info["sha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(info["rules"], Json::array({Json{{"column", "entry:fast"}, {"name", "fast"}, {"side", "entry"}},
                                        Json{{"column", "exit:slow"}, {"name", "slow"}, {"side", "exit"}}}));
  // Rows start at candle 3: nothing before is known.
  EXPECT_EQ((*report)["firstTradableBar"], 3);
  // Entry signal at 3 fills at the open of 4; the exit signal at 6 sells at the open of 7. The entry
  // at 8 is never closed by the unknown exit and lasts to the end of the data.
  ASSERT_EQ((*report)["trades"].size(), 2u);
  EXPECT_EQ((*report)["trades"][0]["entryBar"], 4);
  EXPECT_EQ((*report)["trades"][0]["exitBar"], 7);
  EXPECT_EQ((*report)["trades"][0]["exitReason"], "signal");
  EXPECT_EQ((*report)["trades"][1]["entryBar"], 9);
  EXPECT_EQ((*report)["trades"][1]["exitReason"], "end_of_data");
  EXPECT_TRUE(report->contains("verdict"));
}

TEST(SignalsBacktest, EntriesOnlyHoldToTheEndAndAnEmptyExitNeverTrades) {
  const datasets::Dataset d = testing::make_dataset(20);
  auto entries_only = signals_backtest_run(signals_csv(d, "entry:a", {{0, "1"}}), "a.csv", d, plain_settings(), nullptr);
  ASSERT_TRUE(entries_only) << entries_only.error();
  ASSERT_EQ((*entries_only)["trades"].size(), 1u);
  EXPECT_EQ((*entries_only)["trades"][0]["exitReason"], "end_of_data");
  // Bar 19 is the last of the 20 candles; with no exit rule the trade lasts until there.
  EXPECT_EQ((*entries_only)["trades"][0]["exitBar"], 19);

  auto empty_exit =
      signals_backtest_run(signals_csv(d, "entry:a,exit:b", {{0, "1,"}, {1, "1,"}}), "b.csv", d, plain_settings(), nullptr);
  ASSERT_TRUE(empty_exit) << empty_exit.error();
  // The exit column exists but is never known, so its warmup is 20, and the yes entries at candles
  // 0 and 1 come before any tradable bar.
  EXPECT_EQ((*empty_exit)["firstTradableBar"], 20);
  EXPECT_EQ((*empty_exit)["trades"].size(), 0u);
}

TEST(SignalsBacktest, ErrorsPassThrough) {
  const datasets::Dataset d = testing::make_dataset(20);
  // A header with time alone already fails in the parser, for want of an entry rule.
  EXPECT_EQ(signals_backtest_run("time\n", "f", d, plain_settings(), nullptr).error().code, "signals_header");
  strategy::BacktestSettings bad_window = plain_settings();
  // The file used with these settings is valid, so the error has to come from the report step,
  // which runs after parsing.
  bad_window.event_window = strategy::EventWindow{0, 0};
  EXPECT_EQ(signals_backtest_run(signals_csv(d, "entry:a", {{0, "1"}}), "f", d, bad_window, nullptr).error().code,
            "invalid_event_window");
}

}  // namespace
}  // namespace velmar::runs
