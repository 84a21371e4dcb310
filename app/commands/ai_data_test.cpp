// The cutoff commands and strategy_ai_run through the dispatcher, on a daily dataset stored in the
// application's data folder.
#include <gtest/gtest.h>

#include <fstream>

#include "app/dispatch/dispatcher.hpp"
#include "app/states/ai_cutoff_state.hpp"
#include "app/states/datasets_state.hpp"
#include "app/testing/running_app.hpp"
#include "datasets/dataset_store.hpp"
#include "runs/testing/backtest_fixture.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::answered;
using testing::rejected;

// Milliseconds in one day, the distance between the opening times of two neighbouring candles. It
// matches the 86400 seconds the fixture gives as the dataset's interval.
constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kMay25 = 1'716'595'200'000;  // 2024-05-25 00:00 UTC
// Opening time of the seventh candle. That candle closes at 2024-06-01 00:00, so it is the last
// one kept under a cutoff of 2024-06-01.
constexpr std::int64_t kMay31 = kMay25 + 6 * kDay;

// Eleven daily candles from 2024-05-25 to 2024-06-04, each closing higher than the one before.
std::string daily_csv() {
  std::string csv = "timestamp,open,high,low,close,volume\n";
  // Day 0 opens at 100 with high 102, low 99 and close 101; day 10, 2024-06-04, closes at 111. The
  // steady rise gives the strategy below a signal to enter on.
  for (int day = 0; day < 11; ++day) {
    const int open = 100 + day;
    csv += std::to_string(kMay25 + day * kDay) + "," + std::to_string(open) + "," + std::to_string(open + 2) + "," +
           std::to_string(open - 1) + "," + std::to_string(open + 1) + ",10\n";
  }
  return csv;
}

// Enters whenever the close rose.
runs::testing::GraphBuilder rising_strategy() {
  // The price series feeds the rising check, whose result feeds the long entry. Period 1 compares
  // neighbouring candles.
  runs::testing::GraphBuilder g;
  g.node("price", "official.price_series@1")
      .node("up", "official.rising@1", {{"period", 1}})
      .node("entry", "strategy.long_entry@1")
      .edge("price", "up", "series")
      .edge("up", "entry", "signal");
  return g;
}

// Holds no holdoutFrom, so a run with these settings is accepted. The refusal test copies the
// object before adding that key.
const json share_settings = {{"initialCapital", 10000}, {"feePct", 0.1}, {"slippagePct", 0.05}};

class AiDataCommands : public ::testing::Test {
 protected:
  // Puts the dataset straight into the store under the application's data folder, where the
  // commands look for it by id. A constructor cannot use the fatal ASSERT macros, which return, so
  // a failed store is recorded by EXPECT and leaves dataset_id empty.
  AiDataCommands() {
    auto stored = datasets::store_dataset(root(), daily_csv(), "daily.csv",
                                          {"BTCUSDT", "Example Exchange", "BTC", "USDT", 86400,
                                           datasets::TimestampFormat::unix_millis, "test"});
    EXPECT_TRUE(stored) << stored.error();
    if (stored) dataset_id = stored->manifest.id;
  }

  // value() throws when the application has no data folder, so these tests need a RunningApp that
  // has one.
  [[nodiscard]] fs::path data() { return app.app().call_env().app.paths.data_dir.value(); }
  [[nodiscard]] fs::path root() { return data() / "datasets"; }
  // Arguments of a run that is accepted as they stand; tests change one part at a time. The graph
  // is serialized and parsed again so that it nests as a JSON object and not as quoted text.
  [[nodiscard]] json run_args(const runs::testing::GraphBuilder& graph = rising_strategy(),
                              const json& settings = share_settings) const {
    return {{"graph", json::parse(graph.graph().serialize())}, {"datasetId", dataset_id}, {"settings", settings},
            {"ablation", false}, {"strategyId", "env-1"}};
  }
  Settlement call(std::string_view name, const json& args) { return app.call_page(name, args.dump()); }
  // Counts the entries of the runs folder, tries.jsonl included. With the error code a missing
  // folder gives 0 instead of an exception, so a store that was never written to counts as empty.
  [[nodiscard]] std::size_t stored_runs() {
    std::error_code ec;
    std::size_t n = 0;
    for (fs::directory_iterator it(root() / "runs", ec), end; !ec && it != end; it.increment(ec)) n += 1;
    return n;
  }

  testing::RunningApp app;
  std::string dataset_id;
};

// Follows one setting through get, set, a refused set and a restart. The spaces around the date
// are trimmed before it is stored, and month 13 is refused without touching the saved value, which
// the restart then reads back.
TEST_F(AiDataCommands, TheCutoffIsAnsweredInItsOrderAndTheNextStartReadsItBack) {
  EXPECT_EQ(call("ai_cutoff_get", json::object()), answered(R"({"cutoff":null,"required":false})"));
  EXPECT_EQ(call("ai_cutoff_set", {{"cutoff", " 2024-06-01 "}, {"required", true}}),
            answered(R"({"cutoff":"2024-06-01","required":true})"));
  EXPECT_EQ(call("ai_cutoff_get", json::object()), answered(R"({"cutoff":"2024-06-01","required":true})"));
  EXPECT_EQ(call("ai_cutoff_set", {{"cutoff", "2024-13-01"}, {"required", false}}),
            rejected("The AI data cutoff must be a date written as YYYY-MM-DD."));

  // The next start: the setting comes back from the file with its format version in front.
  StateRegistry states;
  // The new registry and dispatcher share the running application's handle, and so its data
  // folder, but none of its states. What they answer must therefore come from the file.
  const AppHandle& handle = app.app().call_env().app;
  states.put(AiCutoffState::create(handle));
  Dispatcher next_start(app.app().runtime(), CallEnv{states, handle, app.app().outbox()});
  EXPECT_EQ(app.dispatch(next_start, "ai_cutoff_get", "{}"),
            answered(R"({"formatVersion":1,"cutoff":"2024-06-01","required":true})"));
}

// Runs the same strategy twice, with the cutoff and without it, and compares what the report shows
// and what lands in the runs folder.
TEST_F(AiDataCommands, AnAiRunSeesOnlyTheCandlesClosedBeforeTheCutoffAndIsStoredAsATry) {
  ASSERT_TRUE(call("ai_cutoff_set", {{"cutoff", "2024-06-01"}, {"required", true}}).ok);
  const Settlement ran = call("strategy_ai_run", run_args());
  ASSERT_TRUE(ran.ok) << ran.json;
  const json report = json::parse(ran.json);
  // The daily candle of 2024-05-31 closes at the cutoff and stays; that of 2024-06-01 is dropped.
  EXPECT_EQ(report["timestamps"].back(), kMay31);
  // The openings from 2024-05-25 to 2024-05-31 make 7 of the 11 candles.
  EXPECT_EQ(report["timestamps"].size(), 7u);
  EXPECT_EQ(report["aiCutoff"], "2024-06-01");
  EXPECT_FALSE(report.contains("eventContext"));
  // The report describes only the kept candles: nothing of the later ones reaches the AI.
  EXPECT_EQ(report["dataset"]["rows"], 7);
  // The strategy id in the arguments makes the run count as a try, and this is the first one for
  // it.
  EXPECT_EQ(report["tries"]["runs"], 1);
  // Other runs of the strategy may have seen later candles: their best return is not told.
  EXPECT_FALSE(report["tries"].contains("bestReturnPct"));
  EXPECT_TRUE(fs::exists(root() / "runs" / (report["runId"].get<std::string>() + ".json")));
  EXPECT_TRUE(fs::exists(root() / "runs" / "tries.jsonl"));

  // Without a cutoff every candle is seen; without a strategy id the run is stored but no try.
  ASSERT_TRUE(call("ai_cutoff_set", {{"cutoff", nullptr}, {"required", false}}).ok);
  // The null strategy id removes the tries part of the report, and the ablation flag adds the
  // ablation part.
  json args = run_args();
  args["strategyId"] = nullptr;
  args["ablation"] = true;
  const json whole = json::parse(call("strategy_ai_run", args).json);
  EXPECT_EQ(whole["timestamps"].size(), 11u);
  EXPECT_EQ(whole["aiCutoff"], nullptr);
  EXPECT_TRUE(whole.contains("ablation"));
  EXPECT_FALSE(whole.contains("tries"));
  EXPECT_TRUE(fs::exists(root() / "runs" / (whole["runId"].get<std::string>() + ".json")));
}

// Checks each refusal by its exact text, then that none of them left a file behind.
TEST_F(AiDataCommands, RefusedAiRunsStoreNothing) {
  json dated = share_settings;
  dated["holdoutFrom"] = kMay31;
  runs::testing::GraphBuilder reads_world = rising_strategy();
  // The node has no edge to the rest of the graph. Its presence alone is enough for the refusal.
  reads_world.node("w", "official.world_series@1", {{"series", "treasury.par.10y"}});
  json unknown_dataset = run_args();
  unknown_dataset["datasetId"] = "d";

  // Required with no date is a setting that can be saved; it is the run that is refused.
  ASSERT_TRUE(call("ai_cutoff_set", {{"cutoff", nullptr}, {"required", true}}).ok);
  EXPECT_EQ(call("strategy_ai_run", run_args()),
            rejected("The owner requires an AI data cutoff and none is set. Ask the owner to set one in Tools → "
                     "Connect AI."));
  // The first candle opens on 2024-05-25 and closes a day later, so this cutoff leaves no candle.
  // The first two cases below still get their own texts, which shows that the settings and the
  // graph are checked before the candles.
  ASSERT_TRUE(call("ai_cutoff_set", {{"cutoff", "2024-05-25"}, {"required", true}}).ok);
  const std::pair<json, std::string> refusals[] = {
      {run_args(rising_strategy(), dated), "AI tools can hold out a share of the candles, not candles from a date."},
      {run_args(reads_world), "AI runs do not read World data yet. Run this strategy in Engine, or remove its World "
                              "data series nodes."},
      {run_args(), "No candle of this dataset closed before the AI data cutoff set by the owner. Use a dataset that "
                   "starts earlier, or ask the owner to move the cutoff."},
      {unknown_dataset, "dataset_id: Invalid dataset identifier."},
  };
  for (const auto& [args, text] : refusals) EXPECT_EQ(call("strategy_ai_run", args), rejected(text));
  EXPECT_EQ(stored_runs(), 0u);
}

// The file is valid JSON, but its required field is a string instead of a boolean. Such a file
// must stop AI runs and not be taken as having no cutoff.
TEST_F(AiDataCommands, AnUnreadableCutoffStopsAiRunsUntilItIsSetAgain) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // states are created.
  std::ofstream(data() / "ai-cutoff.json") << R"({"cutoff":"2024-06-01","required":"yes"})";
  StateRegistry states;
  const AppHandle& handle = app.app().call_env().app;
  // The run needs the datasets state as well as the cutoff. Both use the same data folder, so the
  // dataset stored by the fixture is found by its id.
  states.put(DatasetsState::create(handle));
  states.put(AiCutoffState::create(handle));
  Dispatcher started(app.app().runtime(), CallEnv{states, handle, app.app().outbox()});
  const std::string args = run_args().dump();

  const Settlement stopped = rejected(
      "The saved AI data cutoff could not be read, so AI runs are stopped. Set the cutoff again in Tools → Connect AI.");
  EXPECT_EQ(app.dispatch(started, "ai_cutoff_get", "{}"), stopped);
  EXPECT_EQ(app.dispatch(started, "strategy_ai_run", args), stopped);
  // Setting a valid cutoff lifts the stop at once, in the same dispatcher and without another
  // start.
  ASSERT_EQ(app.dispatch(started, "ai_cutoff_set", R"({"cutoff":"2024-06-01","required":false})"),
            answered(R"({"cutoff":"2024-06-01","required":false})"));
  EXPECT_TRUE(app.dispatch(started, "strategy_ai_run", args)->ok);
}

}  // namespace
}  // namespace velmar::app
