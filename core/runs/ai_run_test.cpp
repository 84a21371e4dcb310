/*
 * Checks strategy runs made for AI tools: which candles a cutoff date leaves, what the report then
 * carries, which refusal comes first and what the summary of tries omits. The run tests share one
 * small graph and 40 daily candles, so the expected counts can be worked out by hand.
 * ai_run_dataset shows the cut data alone, while ai_strategy_run shows the same cut through a
 * finished report.
 */
#include "runs/ai_run.hpp"

#include <gtest/gtest.h>

#include "datasets/csv_import.hpp"
#include "runs/testing/backtest_fixture.hpp"
#include "runs/testing/runs_fixture.hpp"

namespace velmar::runs {
namespace {

using support::Json;

// 2024-01-01 00:00 UTC.
constexpr std::int64_t kJanuary1 = 1'704'067'200'000;

// Returns a new value on each call, so a test that needs a holdout sets it on its own copy.
strategy::BacktestSettings plain_settings() { return strategy::BacktestSettings{10'000, 0, 0, 0, std::nullopt, std::nullopt}; }

// Price rising for 1 candle enters; a daily dataset from 2023-12-01 to 2024-01-09.
strategy::GraphDocument rising_strategy() {
  // The graph has no Long exit node: a strategy may leave it out, while a Long entry is required.
  testing::GraphBuilder g;
  g.node("price", "official.price_series@1")
      .node("up", "official.rising@1", {{"period", 1}})
      .node("entry", "strategy.long_entry@1")
      .edge("price", "up", "series")
      .edge("up", "entry", "signal");
  return g.graph();
}

// 31 days before January 1 is December 1, so candles 0 to 30 open in December, candle 31 on
// January 1 and candle 39 on January 9.
datasets::Dataset december_to_january() { return testing::make_dataset(40, kJanuary1 - 31 * testing::kDayMillis); }

TEST(AiRun, CutoffKeepsTheCandlesClosedByItsMidnight) {
  const datasets::Dataset full = december_to_january();
  auto seen = ai_run_dataset(rising_strategy(), full, plain_settings(), "2024-01-02");
  ASSERT_TRUE(seen) << seen.error();
  // The candle that opened on 2024-01-01 closes exactly at the cutoff and stays; 2024-01-02's goes.
  EXPECT_EQ(seen->candles.back().open_time, kJanuary1);
  // 31 candles of December and the one of January 1.
  EXPECT_EQ(seen->candles.size(), 32u);
  // The manifest must describe the cut candles: its row count and last time follow the cut, while
  // its first time and id stay those of the full dataset.
  EXPECT_EQ(seen->manifest.rows, 32u);
  EXPECT_EQ(seen->manifest.first_timestamp, full.candles.front().open_time);
  EXPECT_EQ(seen->manifest.last_timestamp, kJanuary1);
  EXPECT_EQ(seen->manifest.id, full.manifest.id);

  auto whole = ai_run_dataset(rising_strategy(), full, plain_settings(), std::nullopt);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->candles.size(), 40u);
}

TEST(AiRun, ReportCarriesTheCutoffAndNoEventContext) {
  const datasets::Dataset full = december_to_january();
  auto report = ai_strategy_run(rising_strategy(), full, plain_settings(), false, "2024-01-02");
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ((*report)["aiCutoff"], "2024-01-02");
  // The key must be absent, not null, which is why the test asks contains.
  EXPECT_FALSE(report->contains("eventContext"));
  EXPECT_EQ((*report)["dataset"]["rows"], 32);
  EXPECT_EQ((*report)["dataset"]["lastTimestamp"], kJanuary1);
  EXPECT_EQ((*report)["timestamps"].size(), 32u);

  auto uncut = ai_strategy_run(rising_strategy(), full, plain_settings(), false, std::nullopt);
  ASSERT_TRUE(uncut) << uncut.error();
  // Unlike eventContext, aiCutoff stays in the report as null when there is no cutoff.
  EXPECT_EQ((*uncut)["aiCutoff"], nullptr);
  EXPECT_EQ((*uncut)["timestamps"].size(), 40u);
}

TEST(AiRun, AblationUnderTheCutoffHasNoEventContext) {
  auto report = ai_strategy_run(rising_strategy(), december_to_january(), plain_settings(), true, "2024-01-02");
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE(report->contains("ablation"));
  EXPECT_FALSE(report->contains("eventContext"));
  EXPECT_EQ((*report)["aiCutoff"], "2024-01-02");
  // The ablation ends at the open time of the last kept candle, not at the cutoff's midnight a day
  // later.
  EXPECT_EQ((*report)["ablation"]["toTime"], kJanuary1);
}

TEST(AiRun, RefusalsInOrder) {
  const datasets::Dataset full = december_to_january();
  strategy::GraphDocument reads_world = rising_strategy();
  // Nothing is connected to this node, yet its presence in the graph is enough for the refusal
  // below.
  reads_world.nodes.push_back(testing::node("w", "official.world_series@1", {{"series", "treasury.par.10y"}}));
  strategy::BacktestSettings dated = plain_settings();
  dated.holdout_from = kJanuary1;
  // The holdout date is refused before the World data and the cutoff.
  EXPECT_EQ(ai_strategy_run(reads_world, full, dated, false, "not a date").error(),
            support::CodedError::make("invalid_holdout",
                                      "AI tools can hold out a share of the candles, not candles from a date."));
  // The cutoff is unreadable here too, so this code shows that World data is checked before the
  // cutoff.
  EXPECT_EQ(ai_strategy_run(reads_world, full, plain_settings(), false, "not a date").error().code, "ai_world_data");
  EXPECT_EQ(ai_strategy_run(rising_strategy(), full, plain_settings(), false, "2024-13-01").error().code, "ai_cutoff");
  // The first candle opens on this date and closes a day later, so the cutoff would leave no
  // candle.
  EXPECT_EQ(ai_strategy_run(rising_strategy(), full, plain_settings(), false, "2023-12-01").error().code, "ai_cutoff");

  strategy::GraphDocument unresolved = rising_strategy();
  unresolved.nodes.push_back(testing::node("w", "official.world_series@1", {{"series", "no.such.series"}}));
  // It reads no known series, so it is not refused; standing apart from the strategy, it is not evaluated.
  auto unresolved_run = ai_strategy_run(unresolved, full, plain_settings(), false, std::nullopt);
  EXPECT_TRUE(unresolved_run) << unresolved_run.error();

  strategy::BacktestSettings share = plain_settings();
  // A holdout given as a share is accepted; only one given as a date is refused.
  share.holdout_pct = 30;
  EXPECT_TRUE(ai_strategy_run(rising_strategy(), full, share, false, std::nullopt));
}

TEST(AiRun, TriesSummaryLeavesOutTheBestReturn) {
  const Json summary{{"bestReturnPct", 12.5}, {"market", "BTCUSDT 1d"}, {"runs", 3}, {"since", 5}, {"variant", 1},
                     {"variants", 2}};
  // Comparing the whole object also shows that the other keys pass through unchanged.
  EXPECT_EQ(ai_tries_summary(summary),
            (Json{{"market", "BTCUSDT 1d"}, {"runs", 3}, {"since", 5}, {"variant", 1}, {"variants", 2}}));
}

}  // namespace
}  // namespace velmar::runs
