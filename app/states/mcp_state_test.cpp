// The AI-control state through its commands: tool calls made over the bridge as the --mcp process
// makes them, the page's side played by a host that records every event.
#include "app/states/mcp_state.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <future>

#include "app/testing/running_app.hpp"
#include "mcp/endpoint.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::answered;
using testing::rejected;
using testing::RunningApp;
using namespace std::chrono_literals;

struct Event {
  std::string name;
  json payload;
};

// The page: records every event the core sends and hands them to the test in order.
class RecordingPage final : public Host {
 public:
  void deliver(const PageMessage& message) override {
    const auto& event = std::get<PageEvent>(message);
    std::lock_guard lock(mutex_);
    events_.push_back({event.event, json::parse(event.payload)});
    arrived_.notify_all();
  }
  [[nodiscard]] bool has_window(std::string_view) const override { return true; }
  bool restore(std::string_view) override { return true; }
  bool show(std::string_view) override { return true; }
  bool focus(std::string_view) override { return true; }
  void run() override {}
  void quit() override {}

  // The next event not taken yet; an empty name when none came within 10 s.
  Event next() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, 10s, [&] { return taken_ < events_.size(); })) return {};
    return events_[taken_++];
  }
  [[nodiscard]] std::size_t count() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Event> events_;
  std::size_t taken_ = 0;
};

// One tool call as the --mcp process makes it: the endpoint file read, one fresh connection.
std::future<support::Result<json>> call_tool(const fs::path& folder, std::string method, json params = json::object()) {
  return std::async(std::launch::async, [=]() -> support::Result<json> {
    VELMAR_TRY(mcp::Endpoint endpoint, mcp::read_endpoint(folder));
    VELMAR_TRY(mcp::BridgeClient client, mcp::BridgeClient::connect(endpoint));
    return client.call(method, params);
  });
}

std::string status_text(bool enabled) {
  return json{{"args", {"--mcp"}}, {"command", fs::read_symlink("/proc/self/exe").string()}, {"enabled", enabled}}
      .dump();
}

class McpStateTest : public ::testing::Test {
 protected:
  McpStateTest() { app.app().outbox().attach(&page); }
  ~McpStateTest() override { app.app().outbox().attach(nullptr); }

  Settlement set_enabled(bool on) { return app.call_page("mcp_set_enabled", json{{"enabled", on}}.dump()); }
  Settlement reply(std::uint64_t id, bool ok, const json& value) {
    return app.call_page("mcp_reply", json{{"id", id}, {"ok", ok}, {"value", value}}.dump());
  }
  [[nodiscard]] fs::path folder() { return *app.app().states().find<McpState>()->endpoint_dir(); }

  RunningApp app;
  RecordingPage page;
};

TEST_F(McpStateTest, ThePagesReplyBecomesTheToolsResult) {
  ASSERT_EQ(set_enabled(true), answered(status_text(true)));
  struct Case {
    bool ok;
    json value;
    support::Result<json> result;
  };
  const Case cases[] = {
      {true, {{"datasets", json::array()}}, json{{"datasets", json::array()}}},
      {true, nullptr, json(nullptr)},
      {false, "Unknown dataset \"x\". Call list_datasets.", support::fail("mcp_window", "Unknown dataset \"x\". Call list_datasets.")},
      {false, {{"message", "no"}}, support::fail("mcp_window", "The tool failed.")},
  };
  std::uint64_t id = 0;
  for (const Case& c : cases) {
    auto result = call_tool(folder(), "get_graph", {{"environment", "Trend"}});
    const Event request = page.next();
    ASSERT_EQ(request.name, "mcp://request");
    EXPECT_EQ(request.payload["id"], ++id);  // 1, 2, … in the order the calls came
    EXPECT_EQ(request.payload["method"], "get_graph");
    EXPECT_EQ(request.payload["params"], (json{{"environment", "Trend"}}));
    EXPECT_EQ(reply(id, c.ok, c.value), answered("null"));
    EXPECT_EQ(result.get(), c.result) << c.value;
  }
  // A second reply, and one for an id never issued, change nothing and are answered null too.
  EXPECT_EQ(reply(id, true, 1), answered("null"));
  EXPECT_EQ(reply(99, true, 1), answered("null"));
  EXPECT_EQ(page.count(), 4u);
}

TEST_F(McpStateTest, AnUnknownToolFailsAtOnceWithoutAnEventOrAnId) {
  ASSERT_EQ(set_enabled(true), answered(status_text(true)));
  EXPECT_EQ(call_tool(folder(), "List_datasets").get(), support::fail("mcp_window", "Unknown tool: List_datasets"));
  EXPECT_EQ(page.count(), 0u);

  // Ids go on counting after AI control was turned off and on again.
  auto first = call_tool(folder(), "list_datasets");
  EXPECT_EQ(page.next().payload["id"], 1);
  ASSERT_EQ(set_enabled(false), answered(status_text(false)));
  EXPECT_EQ(first.get(), support::fail("mcp_window", "AI control was turned off in VELMAR."));
  ASSERT_EQ(set_enabled(true), answered(status_text(true)));
  auto second = call_tool(folder(), "list_datasets");
  EXPECT_EQ(page.next().payload["id"], 2);
  EXPECT_EQ(reply(2, true, json::array()), answered("null"));
  EXPECT_EQ(second.get(), json::array());
}

// A listener that stands for another window's bridge.
class Silent final : public mcp::BridgeHandler {
  support::Result<json> handle(std::string_view, const json&) override { return nullptr; }
};

TEST_F(McpStateTest, AnotherWindowsLiveBridgeKeepsAiControlOffHere) {
  auto other = mcp::BridgeServer::start(std::make_shared<Silent>());
  ASSERT_TRUE(other) << other.error();
  mcp::Endpoint theirs = other->endpoint();
  theirs.pid = static_cast<std::uint32_t>(::getpid()) + 1;
  ASSERT_TRUE(mcp::write_endpoint(folder(), theirs));

  const Settlement refused = rejected("AI control is already on in another VELMAR window. Turn it off there first.");
  EXPECT_EQ(set_enabled(true), refused);
  EXPECT_EQ(app.call_page("mcp_status", "{}"), answered(status_text(false)));
  EXPECT_EQ(mcp::read_endpoint(folder()).value(), theirs);

  // Once that window has gone, this one takes the file over.
  other->stop();
  EXPECT_EQ(set_enabled(true), answered(status_text(true)));
  EXPECT_EQ(mcp::read_endpoint(folder()).value().pid, static_cast<std::uint32_t>(::getpid()));
}

TEST(McpState, TurningOnFailsWithTheFolderOrWriteErrorAndStaysOff) {
  RunningApp app;
  PageOutbox& outbox = app.app().outbox();
  auto unresolved = McpState::create(AppHandle{AppPaths{std::unexpected("HOME is not set"), {}}, {}}, outbox);
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(unresolved->set_enabled(true).error(), "HOME is not set");
  EXPECT_FALSE(unresolved->status().enabled);

  // A file where the folder "mcp" should be: the bridge starts, the endpoint file cannot be written.
  const fs::path data = fs::temp_directory_path() / ("velmar-mcp-state-" + std::to_string(::getpid()));
  fs::create_directories(data);
  std::ofstream(data / "mcp") << "in the way";
  auto blocked = McpState::create(AppHandle{AppPaths{data, {}}, {}}, outbox);
  const auto started = blocked->set_enabled(true);
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().starts_with("AI control could not start: ")) << started.error();
  EXPECT_FALSE(blocked->status().enabled);
  fs::remove_all(data);
}

}  // namespace
}  // namespace velmar::app
