// The world_data command against the loopback fake of the snapshot service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/dispatch/dispatcher.hpp"
#include "app/states/public_data_client.hpp"
#include "app/testing/running_app.hpp"
#include "fake_snapshot_service.hpp"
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
  WorldDataCommands()
      : dir_(fs::temp_directory_path() / ("velmar-world-commands-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(counter()++))),
        handle_{AppPaths{dir_ / "data", dir_ / "downloads"},
                ServiceEndpoints{"", "", fake_.base_url(), "", fake_.collector().public_key_hex()}} {
    start();
  }
  ~WorldDataCommands() override {
    stop();
    fs::remove_all(dir_);
  }

  void start() {
    app_ = std::make_unique<Application>(handle_, 2);
    app_->setup();
    main_ = std::thread([this] { app_->runtime().run_main(); });
  }
  void stop() {
    app_->runtime().stop_main();
    main_.join();
    app_.reset();
  }

  // A call through `dispatcher` (the application's own by default), made on the main thread.
  Settlement call(std::string_view name, std::string args, Dispatcher* dispatcher = nullptr) {
    std::promise<Settlement> settled;
    auto answer = settled.get_future();
    app_->runtime().post_main([&] {
      auto settle = [&](Settlement s) { settled.set_value(std::move(s)); };
      if (dispatcher != nullptr) dispatcher->dispatch(name, std::move(args), settle);
      else app_->calls().call(name, std::move(args), Origin::local, settle);
    });
    return RunningApp::await(answer);
  }
  json world_data(bool refresh) {
    const Settlement s = call("world_data", refresh ? R"({"refresh":true})" : R"({"refresh":false})");
    EXPECT_TRUE(s.ok) << s.json;
    return s.ok ? json::parse(s.json) : json();
  }
  [[nodiscard]] fs::path world_folder() const { return dir_ / "data" / "world-data"; }

  static int& counter() {
    static int n = 0;
    return n;
  }

  fs::path dir_;
  fakes::FakeSnapshotService fake_;
  AppHandle handle_;
  std::unique_ptr<Application> app_;
  std::thread main_;
};

TEST_F(WorldDataCommands, AFirstStartWithoutRefreshDownloadsAndAnswersTheSnapshot) {
  const std::int64_t before = support::SystemClock().now_millis();
  const Settlement s = call("world_data", R"({"refresh":false})");
  ASSERT_TRUE(s.ok) << s.json;
  EXPECT_TRUE(s.json.starts_with(R"({"generatedAt":1735732800000,"fetchedAt":)")) << s.json.substr(0, 80);
  const json data = json::parse(s.json);
  EXPECT_GE(data["fetchedAt"].get<std::int64_t>(), before);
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
  const json second = world_data(true);
  EXPECT_EQ(fake_.requests().size(), 1u);
  EXPECT_EQ(second["nextCheckAt"], first["nextCheckAt"]);
  EXPECT_EQ(second, first);
}

TEST_F(WorldDataCommands, AnUnreachableServiceRejectsTheForcedCallWhileUnforcedOnesAnswerTheKeptCopy) {
  const json kept = world_data(false);
  // The stored copy was fetched an hour ago, so after a restart its next check is due.
  const fs::path saved = world_folder() / "saved.json";
  json record = json::parse(support::read_file(saved, "test").value());
  record["fetchedAt"] = kept["fetchedAt"].get<std::int64_t>() - 3'600'000;
  ASSERT_TRUE(support::write_file_atomic(saved, record.dump(), "test"));
  stop();
  start();
  EXPECT_EQ(world_data(false)["fetchedAt"], record["fetchedAt"]);
  fake_.change([](fakes::SnapshotSwitches& s) { s.status = 503; });
  EXPECT_EQ(call("world_data", R"({"refresh":true})"),
            rejected("World data could not be downloaded from 127.0.0.1: HTTP 503"));
  const json unforced = world_data(false);
  EXPECT_EQ(unforced["sha256"], kept["sha256"]);
  EXPECT_EQ(fake_.requests().size(), 2u);
}

TEST_F(WorldDataCommands, RefusalsBeforeTheBodyRuns) {
  EXPECT_EQ(call("world_data", "{}"),
            rejected("invalid args `refresh` for command `world_data`: command world_data missing required key refresh"));
  EXPECT_FALSE(call("world_data", R"({"refresh":"yes"})").ok);
  EXPECT_TRUE(fake_.requests().empty());

  StateRegistry states;
  const AppHandle lost{AppPaths{std::unexpected<std::string>("HOME is not set"), dir_}, handle_.services};
  states.put(PublicDataClient::create(lost));
  Dispatcher dispatcher(app_->runtime(), CallEnv{states, lost, app_->outbox()});
  EXPECT_EQ(call("world_data", R"({"refresh":true})", &dispatcher), rejected("HOME is not set"));
  EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace velmar::app
