// The run commands' managed states: a datasets folder lost at start-up, and no World data client.
#include <gtest/gtest.h>

#include "app/dispatch/dispatcher.hpp"
#include "app/states/datasets_state.hpp"
#include "app/testing/running_app.hpp"
#include "datasets/dataset_store.hpp"
#include "runs/testing/backtest_fixture.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using testing::rejected;

TEST(RunCommandStates, ADatasetsFolderLostAtStartUpIsEveryRunCommandsAnswer) {
  testing::RunningApp app;
  StateRegistry states;
  // The data folder holds an error in place of a path; DatasetsState takes it over, and
  // datasets_root hands it to each command.
  const AppHandle lost{AppPaths{std::unexpected<std::string>("the data folder is gone"), fs::path("/unused")}, {}};
  states.put(DatasetsState::create(lost));
  // This dispatcher borrows the running app's runtime and outbox but sees only the registry above,
  // which holds no World data client.
  Dispatcher dispatcher(app.app().runtime(), CallEnv{states, lost, app.app().outbox()});
  const std::string graph = runs::testing::rsi_sma_strategy().graph().serialize();
  const std::string settings = R"("settings":[10000,0.1,0.05])";
  // The arguments have to be readable, or a reader would reject the call before the command
  // reached the root. Dataset "d" and run "r" need not exist, because the root is checked before
  // either is looked up.
  const std::pair<std::string_view, std::string> calls[] = {
      {"strategy_run_csv", R"({"graph":)" + graph + R"(,"datasetId":"d"})"},
      {"strategy_backtest_csv", R"({"graph":)" + graph + R"(,"datasetId":"d",)" + settings + "}"},
      {"strategy_ablation_csv", R"({"graph":)" + graph + R"(,"datasetId":"d",)" + settings + "}"},
      {"strategy_signals_csv", R"({"signals":"","fileName":"s.csv","datasetId":"d","ablation":false,)" + settings + "}"},
      {"strategy_run_load", R"({"runId":"r"})"},
      {"strategy_trade_replay", R"({"datasetId":"d","entryBar":1,"exitBar":2,"exitReason":"signal"})"},
  };
  for (const auto& [name, args] : calls)
    EXPECT_EQ(app.dispatch(dispatcher, name, args), rejected("the data folder is gone")) << name;
}

TEST(RunCommandStates, WithoutAWorldDataClientABacktestStillAnswers) {
  testing::RunningApp app;
  StateRegistry states;
  // The running app's own handle is used here, so the data folder is real and a dataset can be
  // stored in it.
  const AppHandle& handle = app.app().call_env().app;
  states.put(DatasetsState::create(handle));
  Dispatcher dispatcher(app.app().runtime(), CallEnv{states, handle, app.app().outbox()});
  // The dataset goes into the "datasets" folder under the data folder, where the command's own
  // state has to find it by the id answered here.
  const auto dataset = datasets::store_dataset(handle.paths.data_dir.value() / "datasets",
                                               runs::testing::swinging_csv(300, 3600), "swing.csv",
                                               {"BTCUSDT", "Example Exchange", "BTC", "USDT", 3600,
                                                datasets::TimestampFormat::unix_millis, "test"});
  ASSERT_TRUE(dataset);
  const auto answer = app.dispatch(dispatcher, "strategy_backtest_csv",
                                   R"({"graph":)" + runs::testing::rsi_sma_strategy().graph().serialize() +
                                       R"(,"datasetId":")" + dataset->manifest.id + R"(","settings":[10000,0.1,0.05]})");
  // The answer is empty when nothing was dispatched, so it is tested before being opened, in the
  // message as well.
  ASSERT_TRUE(answer && answer->ok) << (answer ? answer->json : "not dispatched");
  // Without a client the calendar is none and the run gets a null pointer; the report must say so
  // instead of the command failing.
  EXPECT_EQ(nlohmann::json::parse(answer->json)["eventContext"]["status"], "unavailable");
}

}  // namespace
}  // namespace velmar::app
