// The world_data command against the loopback fake of the snapshot service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "app/dispatch/dispatcher.hpp"
#include "app/states/public_data_client.hpp"
#include "app/testing/running_app.hpp"
#include "datasets/dataset_store.hpp"
#include "fake_snapshot_service.hpp"
#include "public_data/run_world_data.hpp"
#include "runs/testing/backtest_fixture.hpp"
#include "strategy/world_inputs.hpp"
#include "support/clock.hpp"
#include "support/files.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::rejected;
using testing::RunningApp;

// An application whose World data service is the loopback fake, signing with its test key.
class WorldDataCommands : public ::testing::Test {
 protected:
  // The process id keeps test processes apart and the counter keeps the fixtures within one
  // process apart, so no two share a folder. The endpoints take the fake's address and public key,
  // which is why the fake must exist before handle_.
  WorldDataCommands()
      : dir_(fs::temp_directory_path() / ("velmar-world-commands-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(counter()++))),
        handle_{AppPaths{dir_ / "data", dir_ / "downloads"},
                ServiceEndpoints{"", "", fake_.base_url(), "", fake_.collector().public_key_hex()}} {
    start();
  }
  // The application is stopped before its folder is removed, so nothing still running can write
  // into it.
  ~WorldDataCommands() override {
    stop();
    fs::remove_all(dir_);
  }

  // Builds the application over the folder as it stands, so a test can call stop() and start() to
  // play a restart with the stored files kept. Setup is complete before the main thread begins to
  // run jobs.
  void start() {
    app_ = std::make_unique<Application>(handle_, 2);
    app_->setup();
    main_ = std::thread([this] { app_->runtime().run_main(); });
  }
  // The order matters: run_main has to be told to end before the join can return, and the
  // application is destroyed only when no thread is inside its runtime.
  void stop() {
    app_->runtime().stop_main();
    main_.join();
    app_.reset();
  }

  // A call through `dispatcher` (the application's own by default), made on the main thread.
  Settlement call(std::string_view name, std::string args, Dispatcher* dispatcher = nullptr) {
    // The promise carries the answer between threads: the job posted to the main thread makes the
    // call, settle fulfils the promise, and the test's thread waits on the future.
    std::promise<Settlement> settled;
    auto answer = settled.get_future();
    app_->runtime().post_main([&] {
      auto settle = [&](Settlement s) { settled.set_value(std::move(s)); };
      if (dispatcher != nullptr) dispatcher->dispatch(name, std::move(args), settle);
      else app_->calls().call(name, std::move(args), Origin::local, settle);
    });
    return RunningApp::await(answer);
  }
  // For commands that are expected to succeed. A refusal fails the test with its text and gives a
  // null value, so the test can go on; tests of refusals use call() directly.
  json world_data(bool refresh) {
    const Settlement s = call("world_data", refresh ? R"({"refresh":true})" : R"({"refresh":false})");
    EXPECT_TRUE(s.ok) << s.json;
    return s.ok ? json::parse(s.json) : json();
  }
  [[nodiscard]] fs::path world_folder() const { return dir_ / "data" / "world-data"; }

  // One number for all fixtures of the process, raised by each constructor.
  static int& counter() {
    static int n = 0;
    return n;
  }

  // The order of these members matters: handle_ is built from dir_ and fake_, and the fake is
  // destroyed after the application that talks to it.
  fs::path dir_;
  fakes::FakeSnapshotService fake_;
  AppHandle handle_;
  std::unique_ptr<Application> app_;
  std::thread main_;
};

TEST_F(WorldDataCommands, AFirstStartWithoutRefreshDownloadsAndAnswersTheSnapshot) {
  // Taken before the call, as the lower bound for fetchedAt.
  const std::int64_t before = support::SystemClock().now_millis();
  const Settlement s = call("world_data", R"({"refresh":false})");
  ASSERT_TRUE(s.ok) << s.json;
  // The raw text is compared because the order of the keys is lost once nlohmann::json has parsed
  // it.
  EXPECT_TRUE(s.json.starts_with(R"({"generatedAt":1735732800000,"fetchedAt":)")) << s.json.substr(0, 80);
  const json data = json::parse(s.json);
  EXPECT_GE(data["fetchedAt"].get<std::int64_t>(), before);
  // The next check is due 300,000 ms, five minutes, after the fetch.
  EXPECT_EQ(data["nextCheckAt"], data["fetchedAt"].get<std::int64_t>() + 300'000);
  EXPECT_EQ(data["source"], "VELMAR World data (127.0.0.1), official sources, signed by VELMAR's collector");
  EXPECT_EQ(data["bytes"], fake_.body().size());
  EXPECT_EQ(data["series"][0]["id"], "treasury.par.10y");
  EXPECT_TRUE(data["series"][0]["figures"]["inPoints"].get<bool>());
  EXPECT_TRUE(fs::exists(world_folder() / "snapshot.json"));
  EXPECT_EQ(fake_.requests().size(), 1u);
}

TEST_F(WorldDataCommands, ASecondForcedRefreshInsideTheSpacingAsksNothing) {
  const json first = world_data(true);
  // Even a forced refresh keeps the spacing: it answers the kept snapshot instead of asking again.
  const json second = world_data(true);
  EXPECT_EQ(fake_.requests().size(), 1u);
  EXPECT_EQ(second["nextCheckAt"], first["nextCheckAt"]);
  // Whole answers are equal, fetchedAt included, so the second call did not even renew the time of
  // the fetch.
  EXPECT_EQ(second, first);
}

TEST_F(WorldDataCommands, AnUnreachableServiceRejectsTheForcedCallWhileUnforcedOnesAnswerTheKeptCopy) {
  const json kept = world_data(false);
  // The stored copy was fetched an hour ago, so after a restart its next check is due.
  const fs::path saved = world_folder() / "saved.json";
  // Only fetchedAt changes, by 3,600,000 ms; the snapshot beside it stays as downloaded.
  json record = json::parse(support::read_file(saved, "test").value());
  record["fetchedAt"] = kept["fetchedAt"].get<std::int64_t>() - 3'600'000;
  ASSERT_TRUE(support::write_file_atomic(saved, record.dump(), "test"));
  // A new application has no snapshot in memory, so it must read the edited record from the
  // folder.
  stop();
  start();
  // The old fetch time in the answer shows that it comes from the stored copy and not from a new
  // download.
  EXPECT_EQ(world_data(false)["fetchedAt"], record["fetchedAt"]);
  fake_.change([](fakes::SnapshotSwitches& s) { s.status = 503; });
  // With the last fetch an hour back, the spacing no longer holds the forced call off, so it
  // reaches the service and meets the 503.
  EXPECT_EQ(call("world_data", R"({"refresh":true})"),
            rejected("World data could not be downloaded from 127.0.0.1: HTTP 503"));
  // The failed download must not have cost the client its kept copy; the same sha256 shows that it
  // is still there.
  const json unforced = world_data(false);
  EXPECT_EQ(unforced["sha256"], kept["sha256"]);
  // One request is the first download and the other the forced call, so neither unforced call
  // after the restart asked the service.
  EXPECT_EQ(fake_.requests().size(), 2u);
}

TEST_F(WorldDataCommands, RefusalsBeforeTheBodyRuns) {
  // The missing key is found while the arguments are decoded, so the body of the command is never
  // entered.
  EXPECT_EQ(call("world_data", "{}"),
            rejected("invalid args `refresh` for command `world_data`: command world_data missing required key refresh"));
  // A text is not turned into a boolean, whatever it says.
  EXPECT_FALSE(call("world_data", R"({"refresh":"yes"})").ok);
  EXPECT_TRUE(fake_.requests().empty());

  StateRegistry states;
  // The data path holds an error instead of a folder, as when the home folder is unknown.
  const AppHandle lost{AppPaths{std::unexpected<std::string>("HOME is not set"), dir_}, handle_.services};
  states.put(PublicDataClient::create(lost));
  // A second dispatcher with a registry of its own, so the application's working client is not
  // used; runtime and outbox are shared with the application.
  Dispatcher dispatcher(app_->runtime(), CallEnv{states, lost, app_->outbox()});
  // These arguments are valid. The refusal is the error that the client's state carries, passed on
  // unchanged.
  EXPECT_EQ(call("world_data", R"({"refresh":true})", &dispatcher), rejected("HOME is not set"));
  EXPECT_TRUE(fake_.requests().empty());
}

// Hourly candles from Monday 2024-03-04 00:00 UTC, inside the fake's series and calendar.
constexpr std::int64_t kFirstOpen = 1'709'510'400'000;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 24 * kHour;

// Makes the same prices on every run: two sine waves around 100, which stay between 89 and 111.
// Each row opens at the previous close, and high and low lie 0.5 outside both, so every candle is
// consistent. Row 0 has open and close 100, high 100.5 and low 99.5.
std::string hourly_csv(int rows) {
  std::string out = "timestamp,open,high,low,close,volume\n";
  double previous = 100;
  for (int i = 0; i < rows; ++i) {
    // Rounded to two decimals.
    const double close = std::round((100 + 8 * std::sin(i / 6.0) + 3 * std::sin(i / 1.7)) * 100) / 100;
    out += std::to_string(kFirstOpen + i * kHour) + "," + std::to_string(previous) + "," +
           std::to_string(std::max(previous, close) + 0.5) + "," + std::to_string(std::min(previous, close) - 0.5) +
           "," + std::to_string(close) + ",10\n";
    previous = close;
  }
  return out;
}

// The World data of the run commands: what they read, and when they ask the service.
class RunWorldData : public WorldDataCommands {
 protected:
  // The base class has already started the application, so the dataset is stored directly into its
  // data folder. 400 hourly rows cover 16 days and 16 hours, enough for the weekday tests below.
  RunWorldData() {
    auto stored = datasets::store_dataset(dir_ / "data" / "datasets", hourly_csv(400), "hours.csv",
                                          {"BTCUSDT", "Example Exchange", "BTC", "USDT", 3600,
                                           datasets::TimestampFormat::unix_millis, "test"});
    EXPECT_TRUE(stored) << stored.error();
    // If storing failed, the id stays empty and the expectation above has already failed the test.
    if (stored) dataset_id_ = stored->manifest.id;
  }
  // `settings` is raw JSON put after the dataset id, so it must bring its own leading comma, as in
  // backtest() below. Empty, it leaves an object with only the graph and the dataset id.
  json run(std::string_view name, const strategy::GraphDocument& graph, std::string settings = "") {
    std::string args = R"({"graph":)" + graph.serialize() + R"(,"datasetId":")" + dataset_id_ + "\"" + settings + "}";
    const Settlement s = call(name, std::move(args));
    EXPECT_TRUE(s.ok) << s.json;
    return s.ok ? json::parse(s.json) : json();
  }
  json backtest(const strategy::GraphDocument& graph) {
    return run("strategy_backtest_csv", graph, R"(,"settings":[10000,0.1,0.05])");
  }

  std::string dataset_id_;
};

// Enters while the ten-year yield is above 0 and exits when the price is above its average of 20
// candles. The node id "w" is what a test below looks for in the outputs.
runs::testing::GraphBuilder yield_graph() {
  runs::testing::GraphBuilder g;
  g.node("w", "official.world_series@1", {{"series", "treasury.par.10y"}})
      .node("high", "official.compare_level@1", {{"operator", "gt"}, {"level", 0}})
      .node("entry", "strategy.long_entry@1")
      .node("price", "official.price_series@1")
      .node("sma", "official.sma@1", {{"period", 20}})
      .node("above", "official.compare@1", {{"operator", "gt"}})
      .node("exit", "strategy.long_exit@1")
      .edge("w", "high", "series")
      .edge("high", "entry", "signal")
      .edge("price", "sma", "series")
      .edge("price", "above", "left")
      .edge("sma", "above", "right")
      .edge("above", "exit", "signal");
  return g;
}

TEST_F(RunWorldData, AGraphWithoutWorldSeriesAsksNothingAndStoresNothing) {
  const json report = run("strategy_run_csv", runs::testing::rsi_sma_strategy().graph());
  // The key is there with null, so the page can tell a run without World data from one that has
  // it.
  EXPECT_TRUE(report["worldData"].is_null());
  EXPECT_TRUE(fake_.requests().empty());
  // Not even the folder is made for a graph that needs no series.
  EXPECT_FALSE(fs::exists(world_folder()));
}

TEST_F(RunWorldData, ACalculationSeesEachYieldFromWhenItWasPublished) {
  const json report = run("strategy_run_csv", yield_graph().graph());
  EXPECT_EQ(fake_.requests().size(), 1u);
  const json& timestamps = report["timestamps"];
  // Points into `report`, which is const and outlives it, so the values are not copied.
  const json* values = nullptr;
  for (const json& output : report["outputs"])
    if (output["nodeId"] == "w") values = &output["values"];
  ASSERT_NE(values, nullptr) << report["outputs"].dump().substr(0, 200);
  // The weekend has no yields, so the last one before Monday is three days back.
  const std::int64_t monday = kFirstOpen, friday = kFirstOpen - 3 * kDay;
  // The value of the candle that closes at `close` (the timestamps are open times).
  const auto value_at_close = [&](std::int64_t close) -> json {
    // Looks for the candle by its open time, one hour before the close asked for. The text
    // returned without a match equals no yield, so a missing candle fails the comparison.
    for (std::size_t i = 0; i < timestamps.size(); ++i)
      if (timestamps[i] == close - kHour) return (*values)[i];
    return "no candle";
  };
  // Monday's yield counts from Tuesday 12:00 UTC; before that, Friday's.
  EXPECT_EQ(value_at_close(monday + kDay + 11 * kHour), fakes::fake_series_value("treasury.par.10y", friday));
  // The bound is inclusive: the candle from 11:00 to 12:00 already sees Monday's value, while the
  // one that closes at 11:00 still sees Friday's.
  EXPECT_EQ(value_at_close(monday + kDay + 12 * kHour), fakes::fake_series_value("treasury.par.10y", monday));
  EXPECT_EQ(report["worldData"]["series"][0]["rule"],
            "The US Treasury publishes each day's yields after the US close. VELMAR uses a day's value from 12:00 UTC "
            "the next day.");
}

TEST_F(RunWorldData, ABacktestReadsTheCalendarAndTheSeriesFromOneDownload) {
  const json report = backtest(yield_graph().graph());
  EXPECT_EQ(fake_.requests().size(), 1u) << "the calendar's download serves the series too";
  EXPECT_EQ(report["eventContext"]["status"], "covered");
  EXPECT_GT(report["eventContext"]["events"].get<int>(), 0);
  const json& world = report["worldData"];
  EXPECT_EQ(world["source"], "VELMAR World data (127.0.0.1), official sources, signed by VELMAR's collector");
  EXPECT_EQ(world["series"][0]["sourceName"], "US Treasury");
  EXPECT_EQ(world["series"][0]["knownUntil"], fakes::kFakeLastSuccessAt);
  // The points begin before the first candle, on Friday, so that Monday's first candles have a
  // value to read.
  EXPECT_EQ(world["series"][0]["points"][0][0], kFirstOpen - 3 * kDay) << "from the last value before the candles";

  // From here on a download would fail, so the second run can be covered only by the snapshot that
  // is already kept.
  fake_.change([](fakes::SnapshotSwitches& s) { s.status = 500; });
  const json again = backtest(yield_graph().graph());
  EXPECT_EQ(fake_.requests().size(), 1u) << "reused within the hour";
  EXPECT_EQ(again["eventContext"]["status"], "covered");
}

TEST_F(RunWorldData, AFailedSourceDropsItsSeriesAndAFailedCalendarSourceTheWholeCalendar) {
  // Starts from the fake's own body, so that nothing but the two statuses differs.
  auto doc = json::parse(fake_.body());
  for (json& source : doc["sources"])
    if (source["id"] == "treasury" || source["id"] == "fed") source["status"] = "failed";
  // The body is copied into the function, which therefore does not depend on `doc`.
  fake_.change([body = doc.dump()](fakes::SnapshotSwitches& s) { s.body = body; });
  // Called directly, because backtest() expects success.
  const Settlement refused = call("strategy_backtest_csv", R"({"graph":)" + yield_graph().graph().serialize() +
                                                               R"(,"datasetId":")" + dataset_id_ +
                                                               R"(","settings":[10000,0.1,0.05]})");
  EXPECT_FALSE(refused.ok) << "the graph's series is missing from the run's World data";
  // This graph reads no series, so the run goes through; the failed "fed" source costs it only the
  // calendar.
  const json plain = backtest(runs::testing::rsi_sma_strategy().graph());
  EXPECT_EQ(plain["eventContext"]["status"], "unavailable");
}

TEST(WorldDataHandOver, TheRunSideReadsWhatTheClientWritesAndRefusesANonFiniteValue) {
  // The two sides have separate types of the same name and meet only in the JSON text, so a key
  // changed on one side alone shows up here. The point lies at 86,400,000 ms, one day after the
  // epoch.
  public_data::WorldInputs inputs{"s", "h", 1, {{"a", "T", "U", true, "S", "L", -5, {{86'400'000, 1.5}}}}};
  auto read = strategy::WorldInputs::from_json(inputs.to_json());
  ASSERT_TRUE(read) << read.error();
  // A time before the epoch keeps its sign.
  EXPECT_EQ(read->series[0].known_until, -5);
  EXPECT_EQ(read->series[0].points[0].time, 86'400'000);
  // No rule was given, and it comes back as absent, not as an empty text.
  EXPECT_EQ(read->series[0].rule, std::nullopt);
  // JSON has no number for infinity, so whatever is written for it must be refused and not read as
  // a value.
  inputs.series[0].points[0].value = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(strategy::WorldInputs::from_json(inputs.to_json()));

  public_data::EventCalendar calendar{"s", "h", 1, 2, 3, {{10, "fomc", "FOMC statement"}}};
  auto events = strategy::EventCalendar::from_json(calendar.to_json());
  ASSERT_TRUE(events) << events.error();
  // Compared as a whole, so a lost or swapped field of the event is noticed.
  EXPECT_EQ(events->events, (std::vector<strategy::CalendarEvent>{{10, "fomc", "FOMC statement"}}));
}

}  // namespace
}  // namespace velmar::app
