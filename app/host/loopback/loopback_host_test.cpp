#include "app/host/loopback/loopback_host.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace velmar::app {
namespace {

using namespace std::chrono_literals;

class StaticAssets final : public AssetSource {
 public:
  [[nodiscard]] std::optional<Asset> find(std::string_view path) const override {
    if (path != "/") return std::nullopt;
    return Asset{"text/html", "<!doctype html>", "default-src 'self'"};
  }
};

class LoopbackHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = LoopbackHost::start(app, {.port = 0, .assets = std::make_shared<StaticAssets>()});
    ASSERT_TRUE(started.has_value()) << started.error();
    host = std::move(*started);
    app.outbox().attach(host.get());
    app.setup();
    loop = std::thread([this] { host->run(); });
  }
  void TearDown() override {
    if (host) host->quit();
    if (loop.joinable()) loop.join();
    app.outbox().attach(nullptr);
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", host->port());
    c.set_read_timeout(10, 0);
    return c;
  }

  Application app{AppHandle{AppPaths{std::filesystem::temp_directory_path() / "velmar-loopback-unused",
                                     std::filesystem::temp_directory_path()},
                            {}},
                  2};
  std::unique_ptr<LoopbackHost> host;
  std::thread loop;
};

TEST_F(LoopbackHostTest, EventsAndChannelMessagesArriveOnOneStreamInOrder) {
  std::promise<std::string> received;
  std::thread reader([&] {
    std::string text;
    bool done = false;
    auto c = client();
    c.Get("/ipc/events?token=" + host->token().text(), [&](const char* data, std::size_t size) {
      text.append(data, size);
      if (text.find("\"message\":3") != std::string::npos) {
        done = true;
        return false;
      }
      if (text.find(": connected") != std::string::npos && text.size() < 20) {
        app.outbox().emit("updater://available", "null");
        app.outbox().send_channel(7, "1");
        app.outbox().emit("mcp://cancel", R"({"id":2})");
        app.outbox().send_channel(7, "3");
      }
      return true;
    });
    received.set_value(done ? text : "incomplete: " + text);
  });
  auto text = received.get_future();
  ASSERT_EQ(text.wait_for(10s), std::future_status::ready);
  reader.join();
  EXPECT_EQ(text.get(),
            ": connected\n\n"
            "data: {\"kind\":\"event\",\"event\":\"updater://available\",\"payload\":null}\n\n"
            "data: {\"kind\":\"channel\",\"channel\":7,\"message\":1}\n\n"
            "data: {\"kind\":\"event\",\"event\":\"mcp://cancel\",\"payload\":{\"id\":2}}\n\n"
            "data: {\"kind\":\"channel\",\"channel\":7,\"message\":3}\n\n");
}

TEST_F(LoopbackHostTest, ServesThePageFromItsAssetSourceToItsOwnHostOnly) {
  auto page = client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<!doctype html>");
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), "default-src 'self'");

  auto missing = client().Get("/nothing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  auto rebound = client().Get("/", {{"Host", "velmar.example:" + std::to_string(host->port())}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);
}

TEST_F(LoopbackHostTest, TaskAndPoolCallsAnswerOverHttp) {
  auto c = client();
  httplib::Headers token{{"X-Velmar-Token", host->token().text()}};
  auto listed = c.Post("/ipc/explorer_list", token, "{}", "application/json");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  EXPECT_EQ(listed->body, "[]");
  auto pending = c.Post("/ipc/update_pending", token, "", "application/json");
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->status, 200);
  EXPECT_EQ(pending->body, "false");
}

}  // namespace
}  // namespace velmar::app
