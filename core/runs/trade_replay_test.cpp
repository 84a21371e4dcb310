/*
 * Exercises replay_trade from the outside. The first tests pass no graph and pin down the window,
 * the decision bars and the order of the checks. The later ones build strategy graphs over
 * generated candles and compare the node ids of the rows, which fixes the upstream order, the
 * timeframe filter and the row limit.
 */
#include "runs/trade_replay.hpp"

#include <gtest/gtest.h>

#include "editor/condition_labels.hpp"
#include "runs/testing/backtest_fixture.hpp"
#include "runs/testing/runs_fixture.hpp"

namespace velmar::runs {
namespace {

using support::CodedError;
using support::Json;

// Success is turned into an error with the code "accepted", so that callers can compare a single
// type whether the trade passed or not.
CodedError replay_error(const datasets::Dataset& d, ReplayedTrade trade) {
  auto r = replay_trade(nullptr, nullptr, d, trade);
  return r ? CodedError::make("accepted", "") : r.error();
}

TEST(TradeReplay, WindowAroundTheTrade) {
  const datasets::Dataset d = testing::make_dataset(50);
  // Twelve candles before 20 is 8 and twelve after 30 is 42, so 35 candles. A signal exit is
  // decided one bar early, at 29.
  auto replay = replay_trade(nullptr, nullptr, d, {20, 30, "signal"});
  ASSERT_TRUE(replay) << replay.error();
  EXPECT_EQ((*replay)["from"], 8);
  EXPECT_EQ((*replay)["candles"].size(), 35u);
  EXPECT_EQ((*replay)["candles"][0], Json::array({d.candles[8].open_time, d.candles[8].open, d.candles[8].high,
                                                  d.candles[8].low, d.candles[8].close}));
  EXPECT_EQ((*replay)["entryDecisionBar"], 19);
  EXPECT_EQ((*replay)["exitDecisionBar"], 29);
  EXPECT_EQ((*replay)["sides"], Json::array());
  EXPECT_EQ((*replay)["formatVersion"], 1);

  // Both margins are cut short: the window starts at 0 instead of below it, and ends at 49 instead
  // of 57. The stop decides on its own bar, 45.
  auto edges = replay_trade(nullptr, nullptr, d, {1, 45, "stop_loss"});
  ASSERT_TRUE(edges) << edges.error();
  EXPECT_EQ((*edges)["from"], 0);
  EXPECT_EQ((*edges)["entryDecisionBar"], 0);
  EXPECT_EQ((*edges)["exitDecisionBar"], 45);
  EXPECT_EQ((*edges)["candles"].size(), 50u);
}

TEST(TradeReplay, ChecksInOrderTradeWindowExitReason) {
  const datasets::Dataset d = testing::make_dataset(2'000, 0, 60);
  const CodedError not_this_data =
      CodedError::make("replay_trade", "This trade does not belong to this data. Run the backtest again.");
  // Three ways to fall outside the data: no bar before the entry, an exit before the entry, and an
  // exit one past the last index, 1,999. The unknown reason "Signal" in the overlong trade further
  // down shows that length is checked before the reason.
  EXPECT_EQ(replay_error(d, {0, 5, "signal"}), not_this_data);
  EXPECT_EQ(replay_error(d, {6, 5, "signal"}), not_this_data);
  EXPECT_EQ(replay_error(d, {6, 2'000, "signal"}), not_this_data);
  // 577 candles in the middle: a window of 601.
  EXPECT_EQ(replay_error(d, {1'000, 1'576, "Signal"}),
            CodedError::make("replay_too_long",
                             "This trade lasted 577 candles. A replay shows at most 600 with the candles around it."));
  // Also 577 candles, but the start of the data leaves one candle before the entry, so the window
  // is 0 to 589 and fits.
  auto from_start = replay_trade(nullptr, nullptr, d, {1, 577, "time"});
  ASSERT_TRUE(from_start) << from_start.error();
  EXPECT_EQ((*from_start)["candles"].size(), 590u);
  EXPECT_EQ((*from_start)["exitDecisionBar"], 576);
  // The window is fine here, so the capital S is what gets refused.
  EXPECT_EQ(replay_error(d, {5, 9, "Signal"}), CodedError::make("replay_trade", "Unknown exit reason Signal."));
  for (const char* reason : {"signal", "time", "stop_loss", "trailing_stop", "take_profit", "end_of_data"})
    EXPECT_EQ(replay_error(d, {5, 9, reason}).code, "accepted") << reason;
}

TEST(TradeReplay, SidesShowConditionsFirstOnTheRunTimeframe) {
  // Entry: AND(RSI below 30, daily RSI brought back to the hourly run above 50). The daily nodes are
  // evaluated but not shown.
  testing::GraphBuilder g;
  g.node("price", "official.price_series@1")
      .node("rsi", "official.rsi@1", {{"period", 14}})
      .node("oversold", "official.compare_level@1", {{"operator", "lt"}, {"level", 30}})
      .node("daily", "official.to_timeframe@1", {{"timeframe", "1d"}})
      .node("daily_rsi", "official.rsi@1", {{"period", 3}})
      .node("back", "official.back_to_run_timeframe@1")
      .node("strong", "official.compare_level@1", {{"operator", "gt"}, {"level", 50}})
      .node("both", "official.and@1")
      .node("entry", "strategy.long_entry@1")
      .node("sma", "official.sma@1", {{"period", 20}})
      .node("above", "official.compare@1", {{"operator", "gt"}})
      .node("exit", "strategy.long_exit@1")
      .edge("price", "rsi", "series")
      .edge("rsi", "oversold", "series")
      .edge("price", "daily", "series")
      .edge("daily", "daily_rsi", "series")
      .edge("daily_rsi", "back", "series")
      .edge("back", "strong", "series")
      .edge("oversold", "both", "left")
      .edge("strong", "both", "right")
      .edge("both", "entry", "signal")
      .edge("price", "sma", "series")
      .edge("price", "above", "left")
      .edge("sma", "above", "right")
      .edge("above", "exit", "signal");
  // 400 hourly candles span under 17 days, so the daily nodes have a different interval and far
  // fewer values than the run.
  const datasets::Dataset d = testing::make_dataset(400, 0, 3'600);
  auto replay = replay_trade(&g.graph(), nullptr, d, {250, 260, "signal"});
  ASSERT_TRUE(replay) << replay.error();
  ASSERT_EQ((*replay)["sides"].size(), 2u);
  const auto row_ids = [](const Json& side) {
    std::vector<std::string> ids;
    for (const Json& r : side["rows"]) ids.push_back(r["node"]);
    return ids;
  };
  const Json& entry = (*replay)["sides"][0];
  EXPECT_EQ(entry["side"], "entry");
  // The walk lists both, oversold, strong, rsi, price, back, daily_rsi and daily. The last two are
  // dropped for their timeframe, and the three conditions already lead, so partitioning moves
  // nothing. "back" stays because it is on the hourly timeframe again.
  EXPECT_EQ(row_ids(entry), (std::vector<std::string>{"both", "oversold", "strong", "rsi", "price", "back"}));
  EXPECT_EQ(entry["rows"][0]["signal"], true);
  EXPECT_EQ(entry["rows"][0]["label"], editor::node_label(g.graph(), "both", editor::catalog_kind_labels()));
  EXPECT_EQ(entry["rows"][4]["signal"], false);
  EXPECT_EQ(entry["rows"][4]["values"].size(), 35u);
  // Row 4 is the price, and the window starts at 250 - 12 = 238.
  EXPECT_EQ(entry["rows"][4]["values"][0], d.candles[238].close);
  const Json& exit = (*replay)["sides"][1];
  EXPECT_EQ(exit["side"], "exit");
  // "price" precedes "sma" because the port "left" sorts before "right".
  EXPECT_EQ(row_ids(exit), (std::vector<std::string>{"above", "price", "sma"}));
}

// The entry has 14 nodes behind it: two ANDs, three conditions, eight SMAs and the price. The five
// conditions take the first rows and leave three for series.
TEST(TradeReplay, AtMostEightRowsConditionsFirst) {
  testing::GraphBuilder g;
  g.node("price", "official.price_series@1");
  std::string previous = "price";
  // A chain of 8 SMAs, then 3 conditions over the last one, ANDed into the Long entry.
  for (int i = 0; i < 8; ++i) {
    const std::string id = "sma" + std::to_string(i);
    g.node(id, "official.sma@1", {{"period", 2}}).edge(previous, id, "series");
    previous = id;
  }
  g.node("c1", "official.rising@1", {{"period", 1}})
      .node("c2", "official.falling@1", {{"period", 1}})
      .node("c3", "official.rising@1", {{"period", 2}})
      .node("a1", "official.and@1")
      .node("a2", "official.and@1")
      .node("entry", "strategy.long_entry@1")
      .edge(previous, "c1", "series")
      .edge(previous, "c2", "series")
      .edge(previous, "c3", "series")
      .edge("c1", "a1", "left")
      .edge("c2", "a1", "right")
      .edge("a1", "a2", "left")
      .edge("c3", "a2", "right")
      .edge("a2", "entry", "signal");
  const datasets::Dataset d = testing::make_dataset(100);
  auto replay = replay_trade(&g.graph(), nullptr, d, {50, 60, "end_of_data"});
  ASSERT_TRUE(replay) << replay.error();
  const Json& rows = (*replay)["sides"][0]["rows"];
  ASSERT_EQ(rows.size(), 8u);
  std::vector<std::string> ids;
  for (const Json& r : rows) ids.push_back(r["node"]);
  // "c3" comes before "c1" and "c2" because it feeds a2 directly, while they sit one level further
  // up behind a1. The SMAs follow from the nearest back, so sma4 down to sma0 and the price are
  // cut.
  EXPECT_EQ(ids, (std::vector<std::string>{"a2", "a1", "c3", "c1", "c2", "sma7", "sma6", "sma5"}));
  // The graph has no Long exit, yet the exit side is present with empty rows because the entry
  // side has nodes.
  EXPECT_EQ((*replay)["sides"][1]["rows"], Json::array());
}

}  // namespace
}  // namespace velmar::runs
