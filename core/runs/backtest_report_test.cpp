/*
 * Runs whole backtests over one stored hourly dataset and one RSI and SMA strategy, and compares
 * the resulting JSON with exact values. The fixture stores the candles in a temporary folder once
 * per test, and the tests vary the settings or the graph. Several expectations hang together: 300
 * candles with the first tradable bar at 19 leave 281 tradable bars, and the holdout figures
 * follow from that. The last test needs no dataset and checks how a single trade is turned into
 * JSON.
 */
#include "runs/backtest_report.hpp"
#include "runs/trade_value.hpp"

#include <gtest/gtest.h>

#include "datasets/dataset_store.hpp"
#include "datasets/test_fixtures.hpp"
#include "runs/testing/backtest_fixture.hpp"

namespace velmar::runs {
namespace {

using support::CodedError;
using support::Json;
using testing::rsi_sma_strategy;

// The literal expectations 244, 56 and 281 in the holdout test are worked out from this count, so
// changing it means recalculating them.
constexpr std::size_t kCandles = 300;

// Inside this class the plain name means the fixture itself, which is why the report type is
// written as runs::BacktestReport.
class BacktestReport : public ::testing::Test {
 protected:
  BacktestReport()
      : dataset(datasets::store_dataset(root.path(), testing::swinging_csv(kCandles, 3600), "swing.csv",
                                        datasets::testing::hourly_spec())
                    .value()) {}
  // Passes null for both optional inputs, so reports made here have null "worldData" and an
  // "unavailable" event context.
  support::Result<runs::BacktestReport> run(const strategy::BacktestSettings& s, const strategy::GraphDocument& graph) const {
    return backtest_dataset(graph, dataset, s, nullptr, nullptr);
  }
  // Must stay declared above dataset: members are initialised in declaration order, and the
  // constructor stores the dataset under root.path().
  datasets::testing::TemporaryRoot root;
  datasets::Dataset dataset;
  // With no event window set, the report shows 60 minutes before and 240 minutes after.
  strategy::BacktestSettings settings{10'000, 0.1, 0.05, 0, std::nullopt, std::nullopt};
  strategy::GraphDocument graph = rsi_sma_strategy({{"stop_loss_pct", 2}, {"take_profit_pct", 4}}).graph();
};

TEST_F(BacktestReport, FullReportWithoutHoldout) {
  // Reads the dataset back from disk instead of using the fixture's copy, so storing and opening
  // are covered as well.
  auto stored = datasets::open_dataset(root.path(), dataset.manifest.id);
  ASSERT_TRUE(stored);
  auto report = backtest_dataset(graph, *stored, settings, nullptr, nullptr);
  ASSERT_TRUE(report) << report.error();
  const Json r = report->to_value();
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  // Compares names and order exactly, so adding, removing or renaming a top-level key fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"alignment", "analysis", "currency", "dataset", "definitions", "entryNode",
                                            "equity", "eventContext", "executionMode", "exitNode", "firstTradableBar",
                                            "formatVersion", "graphSnapshot", "metrics", "rejectedEntries", "rules",
                                            "settings", "signals", "sourceBindings", "timestamps", "trades",
                                            "validation", "verdict", "worldData"}));
  EXPECT_EQ(r["executionMode"], "backtest_csv_long_v1");
  EXPECT_EQ(r["currency"], "USDT");
  EXPECT_EQ(r["dataset"]["id"], dataset.manifest.id);
  EXPECT_EQ(r["dataset"]["spec"]["intervalSeconds"], 3600);
  EXPECT_EQ(r["alignment"]["intervalSeconds"], 3600);
  EXPECT_EQ(r["entryNode"], "entry");
  EXPECT_EQ(r["exitNode"], "exit");
  // Bars 0 to 18 come before the first tradable one.
  EXPECT_EQ(r["firstTradableBar"], 19);
  EXPECT_TRUE(r["validation"].is_null());
  EXPECT_TRUE(r["worldData"].is_null());
  EXPECT_EQ(r["sourceBindings"], Json::array({"price"}));
  // The lists cover all candles, including those before the first tradable bar; signals that
  // cannot be calculated yet are null, not false.
  EXPECT_EQ(r["timestamps"].size(), kCandles);
  EXPECT_EQ(r["equity"].size(), kCandles);
  EXPECT_EQ(r["signals"]["entry"].size(), kCandles);
  EXPECT_EQ(r["signals"]["exit"].size(), kCandles);
  EXPECT_TRUE(r["signals"]["entry"][0].is_null());
  EXPECT_EQ(r["settings"], Json::parse(R"({"eventWindow":{"afterMinutes":240,"beforeMinutes":60},"feePct":0.1,)"
                                       R"("holdoutFrom":null,"holdoutPct":0.0,"initialCapital":10000.0,"slippagePct":0.05})"));
  EXPECT_EQ(r["rules"]["stopLoss"], Json::parse(R"({"kind":"percent","value":2.0})"));
  EXPECT_EQ(r["eventContext"]["status"], "unavailable");
  EXPECT_EQ(r["graphSnapshot"], graph.to_value());
  EXPECT_FALSE(r["verdict"].is_null());
  // Without at least one trade the loop below would pass without checking anything.
  ASSERT_GT(r["trades"].size(), 0u);
  for (const Json& t : r["trades"]) {
    // Entry and exit bars both count: entering at bar 5 and leaving at bar 7 is 3 bars held.
    EXPECT_EQ(t["barsHeld"], t["exitBar"].get<std::uint64_t>() - t["entryBar"].get<std::uint64_t>() + 1);
    EXPECT_EQ(t["entryTime"], r["timestamps"][t["entryBar"].get<std::size_t>()]);
  }
  // A composite node must also list the definitions it is built from, so a kind from inside one is
  // searched for.
  bool has_composite_step = false;
  for (const Json& d : r["definitions"]) has_composite_step |= d["kind"] == "math.wilder_mean@1";
  EXPECT_TRUE(has_composite_step);
  EXPECT_TRUE(support::json_to_vec(r));
}

TEST_F(BacktestReport, HoldoutCutsEveryTopLevelList) {
  settings.holdout_pct = 20;
  auto report = run(settings, graph);
  ASSERT_TRUE(report) << report.error();
  const Json r = report->to_value();
  // 19 + round(0.8 x 281) = 244.
  const std::size_t split = 244;
  const Json& v = r["validation"];
  EXPECT_EQ(v["splitBar"], split);
  EXPECT_EQ(v["candles"], kCandles);
  EXPECT_EQ(v["mode"], "share");
  // The first candle opens at time 0 and each lasts 3,600,000 ms, so bar 244 opens at 878,400,000.
  EXPECT_EQ(v["splitTime"], std::int64_t{split} * 3'600'000);
  EXPECT_EQ(v["lastTime"], std::int64_t{kCandles - 1} * 3'600'000);
  // The reported share is the one reached after rounding to whole bars: 300 - 244 = 56 of 281
  // tradable bars, about 19.93, not the 20 asked for.
  EXPECT_DOUBLE_EQ(v["holdoutPct"].get<double>(), 56.0 * 100 / 281);
  EXPECT_TRUE(v["fullPeriod"].contains("returnPct"));
  EXPECT_FALSE(v["outOfSample"].is_null());
  // Top-level lists stop before the split bar, while "candles" under "validation" still counts all
  // 300.
  EXPECT_EQ(r["timestamps"].size(), split);
  EXPECT_EQ(r["equity"].size(), split);
  EXPECT_EQ(r["signals"]["entry"].size(), split);
  for (const Json& t : r["trades"]) EXPECT_LT(t["exitBar"].get<std::size_t>(), split);
}

TEST_F(BacktestReport, SettingsRefusals) {
  // Changes a copy, so no case affects the next. A run that is accepted comes back as the code
  // "ran", which lets both outcomes be compared the same way.
  auto with = [&](auto change) {
    strategy::BacktestSettings s = settings;
    change(s);
    auto r = run(s, graph);
    return r ? CodedError::make("ran", "") : r.error();
  };
  const CodedError week =
      CodedError::make("invalid_event_window", "The time before and after an event can be at most 7 days each.");
  EXPECT_EQ(with([](strategy::BacktestSettings& s) { s.event_window = strategy::EventWindow{0, 0}; }),
            CodedError::make("invalid_event_window", "Set a time before or after an event, or both."));
  EXPECT_EQ(with([](strategy::BacktestSettings& s) { s.event_window = strategy::EventWindow{0, 30}; }).code, "ran");
  // Seven days are 10,080 minutes, so this is one minute over the limit.
  EXPECT_EQ(with([](strategy::BacktestSettings& s) { s.event_window = strategy::EventWindow{10'081, 0}; }), week);
  EXPECT_EQ(with([](strategy::BacktestSettings& s) { s.holdout_pct = 55; }).code, "invalid_holdout");
  // A share and a start time exclude each other; a start time of 0 still counts as set.
  EXPECT_EQ(with([](strategy::BacktestSettings& s) { s.holdout_pct = 20, s.holdout_from = 0; }).code, "invalid_holdout");
  // A start before the first candle, which opens at 0, is refused as well.
  EXPECT_EQ(with([](strategy::BacktestSettings& s) { s.holdout_from = -1; }).code, "holdout_too_short");
  EXPECT_EQ(with([](strategy::BacktestSettings& s) { s.initial_capital = 0; }).code, "invalid_capital");
}

TEST_F(BacktestReport, WithoutLongExit) {
  // The second argument leaves out the exit node; the run must still succeed and report null for
  // the node and its signals.
  auto report = run(settings, rsi_sma_strategy({}, false).graph());
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE((*report)["exitNode"].is_null());
  EXPECT_TRUE((*report)["signals"]["exit"].is_null());
}

TEST(TradeValue, BarsHeldAndResults) {
  const std::vector<std::int64_t> times = {0, 10, 20, 30, 40, 50, 60, 70};
  // Net result is (110 - 100) x 2 - 1 fee = 19, and 19 on an entry value of 200 is 9.5 percent.
  // Times are looked up by bar, so bars 5 and 7 give 50 and 70.
  const simulation::SimTrade t{5, 100.0, 7, 110.0, 2.0, 1.0, simulation::ExitReason::take_profit};
  EXPECT_EQ(trade_value(t, times), Json::parse(R"({"barsHeld":3,"entryBar":5,"entryPrice":100.0,"entryTime":50,)"
                                               R"("exitBar":7,"exitPrice":110.0,"exitReason":"take_profit",)"
                                               R"("exitTime":70,"fees":1.0,"netPnl":19.0,"quantity":2.0,)"
                                               R"("returnPct":9.5})"));
}

}  // namespace
}  // namespace velmar::runs
