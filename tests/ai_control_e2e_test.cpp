// AI control through the loopback host: the page is a script that reads the host's event stream
// and answers over /ipc, and tool calls come over the bridge as the --mcp process makes them.
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <thread>

#include "app/application.hpp"
#include "app/host/loopback/loopback_host.hpp"
#include "app/states/mcp_state.hpp"
#include "mcp/bridge.hpp"
#include "mcp/endpoint.hpp"
#include "support/clock.hpp"
#include "support/random.hpp"

namespace velmar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

const std::string turned_off = "AI control was turned off in VELMAR.";

// The page's side: every event of the host's stream in order, and calls over /ipc.
class ScriptedPage {
 public:
  ScriptedPage(std::uint16_t port, std::string token) : port_(port), token_(std::move(token)) {
    reader_ = std::thread([this] { read_events(); });
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 10s, [&] { return connected_; });
  }
  ~ScriptedPage() { reader_.join(); }  // the stream ends when the host quits

  // The answer of POST /ipc/{name}: its status and its JSON value.
  std::pair<int, json> call(std::string_view name, const json& args) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    auto res = client.Post("/ipc/" + std::string(name), {{"X-Velmar-Token", token_}}, args.dump(), "application/json");
    if (!res) return {0, nullptr};
    return {res->status, json::parse(res->body)};
  }

  // The next event of the stream, {"event":…,"payload":…}; null when none came within 10 s.
  json next() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, 10s, [&] { return !events_.empty(); })) return nullptr;
    json event = std::move(events_.front());
    events_.pop_front();
    return event;
  }

 private:
  void read_events() {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    std::string pending;
    client.Get("/ipc/events?token=" + token_, [&](const char* data, std::size_t size) {
      pending.append(data, size);
      for (std::size_t end; (end = pending.find("\n\n")) != std::string::npos; pending.erase(0, end + 2)) take(pending.substr(0, end));
      return true;
    });
  }
  void take(const std::string& frame) {
    std::lock_guard lock(mutex_);
    if (frame.starts_with(": connected")) connected_ = true;
    if (frame.starts_with("data: ")) events_.push_back(json::parse(frame.substr(6)));
    arrived_.notify_all();
  }

  std::uint16_t port_;
  std::string token_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  bool connected_ = false;
  std::deque<json> events_;
  std::thread reader_;
};

// One tool call as the --mcp process makes it: the endpoint file read, one fresh connection.
std::future<support::Result<json>> call_tool(const fs::path& folder, std::string method, json params = json::object()) {
  return std::async(std::launch::async, [=]() -> support::Result<json> {
    VELMAR_TRY(mcp::Endpoint endpoint, mcp::read_endpoint(folder));
    VELMAR_TRY(mcp::BridgeClient client, mcp::BridgeClient::connect(endpoint));
    return client.call(method, params);
  });
}

std::int64_t now_millis() { return support::SystemClock().now_millis(); }

// The window: the application behind the loopback host, on a temporary data folder.
class AiControl : public ::testing::Test {
 protected:
  AiControl() : app_(app::AppHandle{app::AppPaths{data, dir / "downloads"}, {}}, 2) {
    auto started = app::LoopbackHost::start(app_, {.port = 0, .assets = nullptr});
    EXPECT_TRUE(started) << started.error();
    host_ = std::move(*started);
    app_.outbox().attach(host_.get());
    app_.setup();
    loop_ = std::thread([this] { host_->run(); });
    page.emplace(host_->port(), host_->token().text());
  }
  ~AiControl() override {
    close_window();
    fs::remove_all(dir);
  }

  // Closing the window: the event loop ends, then the exit hook runs.
  void close_window() {
    if (!loop_.joinable()) return;
    host_->quit();
    loop_.join();
    page.reset();
    app_.on_exit();
    app_.outbox().attach(nullptr);
  }
  json set_enabled(bool on) {
    auto [status, value] = page->call("mcp_set_enabled", {{"enabled", on}});
    EXPECT_EQ(status, 200) << value;
    return value;
  }

  const fs::path dir = fs::temp_directory_path() / ("velmar-ai-control-" + support::uuid_v4());
  const fs::path data = dir / "data";
  app::Application app_;
  std::unique_ptr<app::LoopbackHost> host_;
  std::thread loop_;
  std::optional<ScriptedPage> page;
};

TEST_F(AiControl, TurningOnPublishesTheEndpointAndTurningOnAgainKeepsPortAndToken) {
  const json on = set_enabled(true);
  EXPECT_EQ(on, (json{{"args", {"--mcp"}}, {"command", fs::read_symlink("/proc/self/exe").string()}, {"enabled", true}}));
  const auto endpoint = mcp::read_endpoint(data);
  ASSERT_TRUE(endpoint) << endpoint.error();
  EXPECT_EQ(endpoint->pid, static_cast<std::uint32_t>(::getpid()));
  EXPECT_EQ(endpoint->token.size(), 64u);

  EXPECT_EQ(set_enabled(true), on);
  EXPECT_EQ(mcp::read_endpoint(data), endpoint);
  EXPECT_EQ(page->call("mcp_status", json::object()), std::make_pair(200, on));
}

TEST_F(AiControl, ARelayedRequestCarriesItsDeadlineAndThePagesAnswerGoesBack) {
  set_enabled(true);
  const json params = {{"environment", "Trend"}, {"dataset", "BTCUSDT-1d.csv"}, {"holdout_pct", 20}};
  const std::int64_t before = now_millis();
  auto result = call_tool(data, "run_backtest", params);
  const json request = page->next();
  const std::int64_t after = now_millis();
  ASSERT_EQ(request["event"], "mcp://request") << request;
  const json& payload = request["payload"];
  EXPECT_EQ(payload["id"], 1);
  EXPECT_EQ(payload["method"], "run_backtest");
  EXPECT_EQ(payload["params"], params);
  EXPECT_GE(payload["deadline"].get<std::int64_t>(), before + 110'000);
  EXPECT_LE(payload["deadline"].get<std::int64_t>(), after + 110'000);

  const json answer = {{"metrics", {{"trades", 12}}}, {"warnings", json::array()}};
  EXPECT_EQ(page->call("mcp_reply", {{"id", 1}, {"ok", true}, {"value", answer}}), std::make_pair(200, json(nullptr)));
  EXPECT_EQ(result.get(), answer);
}

TEST_F(AiControl, ACallTheShortenedWaitRunsOutOnIsCancelled) {
  // A second state on the same page, with its wait shortened and a clock before 1970.
  auto clock = std::make_shared<support::ManualClock>(-5'000);
  auto shortened = app::McpState::create(app::AppHandle{app::AppPaths{dir / "short", {}}, {}}, app_.outbox(),
                                         app::RelayTimes{300ms}, clock);
  ASSERT_TRUE(shortened->set_enabled(true));
  auto result = call_tool(dir / "short", "list_datasets");

  const json request = page->next();
  ASSERT_EQ(request["event"], "mcp://request") << request;
  EXPECT_EQ(request["payload"]["deadline"], 300);  // the time before 1970 counts as 0
  EXPECT_EQ(page->next(), (json{{"event", "mcp://cancel"}, {"kind", "event"}, {"payload", {{"id", 1}}}}));
  EXPECT_EQ(result.get(), support::fail("mcp_window",
                                        "VELMAR did not finish the tool in time, so it was cancelled. A step that "
                                        "had already started may still complete in VELMAR."));
  shortened->reply(1, true, "late");  // nothing waits any more
}

TEST_F(AiControl, TurningOffAnswersEveryWaitingCallAndRemovesOnlyItsOwnEndpoint) {
  set_enabled(true);
  std::vector<std::future<support::Result<json>>> waiting;
  for (int i = 0; i < 3; ++i) waiting.push_back(call_tool(data, "list_environments"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(page->next()["event"], "mcp://request");
  EXPECT_EQ(set_enabled(false)["enabled"], false);
  for (auto& call : waiting) EXPECT_EQ(call.get(), support::fail("mcp_window", turned_off));
  EXPECT_FALSE(fs::exists(data / "mcp" / "endpoint.json"));

  // Closing the window answers a waiting call too, but leaves a file that another window rewrote.
  set_enabled(true);
  auto last = call_tool(data, "list_datasets");
  EXPECT_EQ(page->next()["payload"]["id"], 4);
  mcp::Endpoint theirs = mcp::read_endpoint(data).value();
  theirs.token = std::string(64, 'a');
  ASSERT_TRUE(mcp::write_endpoint(data, theirs));
  close_window();
  EXPECT_EQ(last.get(), support::fail("mcp_window", turned_off));
  EXPECT_EQ(mcp::read_endpoint(data), theirs);
}

}  // namespace
}  // namespace velmar
