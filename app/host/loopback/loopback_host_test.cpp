#include "app/host/loopback/loopback_host.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "support/allocator.hpp"

namespace velmar::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A plain TCP connection to the host, for requests that an HTTP client would not send and for
// closing the way a crashed page does.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    timeval wait{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  void send(std::string_view bytes) {
    if (!try_send(bytes)) ADD_FAILURE() << "the host stopped reading";
  }
  // The same, false once the host has closed the connection.
  bool try_send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // What arrives until `marker` has (or the connection ends, or 10 s pass).
  std::string read_until(std::string_view marker) {
    std::string text;
    while (text.find(marker) == std::string::npos && read_some(text)) {
    }
    return text;
  }

  // The status line's code and the body of one answer with a Content-Length.
  std::pair<int, std::string> read_answer() {
    std::string text = read_until("\r\n\r\n");
    auto head_end = text.find("\r\n\r\n");
    if (head_end == std::string::npos) return {0, text};
    auto length_at = text.find("Content-Length: ");
    std::size_t length = length_at < head_end ? std::stoul(text.substr(length_at + 16)) : 0;
    std::string body = text.substr(head_end + 4);
    while (body.size() < length && read_some(body)) {
    }
    return {std::stoi(text.substr(9, 3)), body.substr(0, length)};
  }

  // Sends nothing more; the host still answers on the connection.
  void finish_sending() { ::shutdown(fd_, SHUT_WR); }

  // Ends the connection with a reset, as when the page's process dies.
  void reset() {
    linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    ::close(fd_);
    fd_ = -1;
  }

 private:
  bool read_some(std::string& text) {
    char buffer[4096];
    ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    return got > 0;
  }

  int fd_;
};

// Resident and peak resident memory of this process, in bytes.
std::size_t status_bytes(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(key)) return std::stoul(line.substr(key.size() + 1)) * 1024;
  return 0;
}
std::size_t resident() { return status_bytes("VmRSS"); }
std::size_t peak_resident() { return status_bytes("VmHWM"); }
void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

class StaticAssets final : public AssetSource {
 public:
  static constexpr std::size_t large_bytes = 64u << 20;
  [[nodiscard]] std::optional<Asset> find(std::string_view path) const override {
    if (path == "/large") return Asset{"text/plain", std::string(large_bytes, 'x'), {}};
    if (path != "/") return std::nullopt;
    return Asset{"text/html", "<!doctype html>", "default-src 'self'"};
  }
};

class LoopbackHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = LoopbackHost::start(
        app, {.port = 0, .assets = std::make_shared<StaticAssets>(), .header_deadline = header_deadline});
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

  std::string authority() const { return "127.0.0.1:" + std::to_string(host->port()); }
  // A call's request head; the body, if any, is sent after it.
  std::string call_head(std::string_view name, std::string_view framing) const {
    return "POST /ipc/" + std::string(name) + " HTTP/1.1\r\nHost: " + authority() +
           "\r\nX-Velmar-Token: " + host->token().text() + "\r\n" + std::string(framing) + "\r\n";
  }
  // One call over its own connection, the body sent from the caller's buffer.
  std::pair<int, std::string> raw_call(std::string_view name, std::string_view body) const {
    RawConnection connection(host->port());
    connection.send(call_head(name, "Content-Length: " + std::to_string(body.size()) + "\r\n"));
    connection.send(body);
    return connection.read_answer();
  }

  // Opens `count` event streams, one after another: the listening socket queues only a few
  // connections that are not accepted yet.
  std::vector<std::unique_ptr<RawConnection>> open_event_streams(int count) const {
    std::vector<std::unique_ptr<RawConnection>> streams;
    for (int i = 0; i < count; ++i) {
      auto& stream = *streams.emplace_back(std::make_unique<RawConnection>(host->port()));
      stream.send("GET /ipc/events?token=" + host->token().text() + " HTTP/1.1\r\nHost: " + authority() + "\r\n\r\n");
      EXPECT_NE(stream.read_until(": connected\n\n").find(": connected"), std::string::npos) << "stream " << i;
    }
    return streams;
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
  std::chrono::milliseconds header_deadline = 5s;
  std::unique_ptr<LoopbackHost> host;
  std::thread loop;
};

// A host that gives request headers two seconds to arrive.
class LoopbackHostWithShortDeadline : public LoopbackHostTest {
 protected:
  LoopbackHostWithShortDeadline() { header_deadline = 2s; }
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

TEST_F(LoopbackHostTest, ACommandNameThatIsNotUtf8IsAnsweredAndTheHostGoesOn) {
  auto c = client();
  httplib::Headers token{{"X-Velmar-Token", host->token().text()}};
  for (auto [path, text] : {std::pair{"/ipc/%FF", "\"Command \uFFFD not found\""},
                            std::pair{"/ipc/plugin:%FF", "\"Command plugin:\uFFFD not allowed by ACL\""}}) {
    auto refused = c.Post(path, token, "{}", "application/json");
    ASSERT_TRUE(refused) << path;
    EXPECT_EQ(refused->status, 400) << path;
    EXPECT_EQ(refused->body, text) << path;
  }
  auto pending = c.Post("/ipc/update_pending", token, "{}", "application/json");
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->body, "false");
}

TEST_F(LoopbackHostTest, RequestsRefusedBeforeTheirCallCarryAShortText) {
  struct Case {
    std::string what;
    std::string request;
    int status;
    std::string text;
  };
  const Case cases[] = {
      {"address too long", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: " + authority() + "\r\n\r\n",
       414, "The request's address is too long."},
      {"no length", call_head("update_pending", "") + "{}", 411, "A call needs a Content-Length."},
      {"length not a number", call_head("update_pending", "Content-Length: 2x\r\n") + "{}", 400,
       "The call's Content-Length is not a number."},
      {"body too large", call_head("update_pending", "Content-Length: 268435457\r\n"), 413,
       "A call's body is larger than 256 MiB."},
      {"a command read with GET",
       "GET /ipc/update_pending HTTP/1.1\r\nHost: " + authority() + "\r\nX-Velmar-Token: " + host->token().text() +
           "\r\n\r\n",
       405, "A command is called with POST."},
      {"the event stream posted to", call_head("events", "Content-Length: 2\r\n") + "{}", 405,
       "The event stream is read with GET."},
      {"a page file posted to", "POST / HTTP/1.1\r\nHost: " + authority() + "\r\nContent-Length: 2\r\n\r\n{}", 405,
       "The page's files are read with GET."},
      {"headers past 64 KiB", "GET / HTTP/1.1\r\nHost: " + authority() + "\r\nX-Padding: " + std::string(70'000, 'a'),
       431, "The request's headers are larger than 64 KiB."},
  };
  for (const auto& c : cases) {
    RawConnection connection(host->port());
    connection.send(c.request);
    if (c.status == 413) {  // the body is read to its end before the answer
      std::string mebibyte(1u << 20, ' ');
      for (int i = 0; i < 256; ++i) connection.send(mebibyte);
      connection.send(" ");
    }
    auto [status, body] = connection.read_answer();
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(body, nlohmann::json(c.text).dump()) << c.what;
  }
  // A chunked body is read too, up to the same limit.
  RawConnection chunked(host->port());
  chunked.send(call_head("update_pending", "Transfer-Encoding: chunked\r\n") + "2\r\n{}\r\n0\r\n\r\n");
  EXPECT_EQ(chunked.read_answer(), std::pair(200, std::string("false")));
}

TEST_F(LoopbackHostTest, ACallsBodyArrivesWholeHoweverItIsSentAndOneCutShortIsRefused) {
  // Arguments that stop being JSON at their last byte: the refusal names that byte's column, so it
  // shows that every byte before it arrived once.
  for (std::size_t size : {std::size_t{16}, std::size_t{3} << 20}) {
    const std::string body = R"({"csv":")" + std::string(size, 'a') + R"(",])";
    const std::string column = "at line 1 column " + std::to_string(body.size()) + ")\"";
    const std::string head = call_head("dataset_import", "Content-Length: " + std::to_string(body.size()) + "\r\n");
    std::string chunked = call_head("dataset_import", "Transfer-Encoding: chunked\r\n");
    for (std::size_t at = 0; at < body.size(); at += 65536) {
      const std::string_view chunk = std::string_view(body).substr(at, 65536);
      char size_hex[16];
      const auto end = std::to_chars(size_hex, size_hex + sizeof size_hex, chunk.size(), 16).ptr;
      chunked.append(size_hex, end).append("\r\n").append(chunk).append("\r\n");
    }
    chunked += "0\r\n\r\n";
    const std::pair<std::string, std::function<void(RawConnection&)>> ways[] = {
        {"with its head", [&](RawConnection& c) { c.send(head + body); }},
        {"after its head", [&](RawConnection& c) { c.send(head), c.send(body); }},
        {"in small pieces",
         [&](RawConnection& c) {
           c.send(head);
           for (std::size_t at = 0; at < body.size(); at += 1000) {
             c.send(std::string_view(body).substr(at, 1000));
             if (at % (256 * 1000) == 0) std::this_thread::sleep_for(1ms);
           }
         }},
        {"in chunks", [&](RawConnection& c) { c.send(chunked); }},
    };
    for (const auto& [way, send] : ways) {
      RawConnection connection(host->port());
      send(connection);
      auto [status, answer] = connection.read_answer();
      EXPECT_EQ(status, 400) << way << ", " << size;
      EXPECT_TRUE(answer.ends_with(column)) << way << ", " << size << ": " << answer.substr(0, 300);
    }
    RawConnection cut(host->port());
    cut.send(head + body.substr(0, body.size() / 2));
    cut.finish_sending();
    EXPECT_EQ(cut.read_answer(), std::pair(400, nlohmann::json("The call's body ended before its length.").dump()))
        << size;
  }
}

TEST_F(LoopbackHostTest, EventStreamsLeaveCallsTheirWorkersAndAStreamClosedAbruptlyIsLetGoAtOnce) {
  auto streams = open_event_streams(50);
  EXPECT_EQ(host->open_event_streams(), 50u);

  auto closed_at = Clock::now();
  for (std::size_t i = 0; i < streams.size(); i += 2) streams[i]->reset();
  while (host->open_event_streams() > 25 && Clock::now() - closed_at < 5s) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(host->open_event_streams(), 25u);
  EXPECT_LT(Clock::now() - closed_at, 500ms);

  // The best of three, so that one slow turn of a loaded machine does not count.
  auto c = client();
  httplib::Headers token{{"X-Velmar-Token", host->token().text()}};
  auto best = Clock::duration::max();
  for (int i = 0; i < 3; ++i) {
    auto started = Clock::now();
    auto pending = c.Post("/ipc/update_pending", token, "{}", "application/json");
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->body, "false");
    best = std::min(best, Clock::now() - started);
  }
  EXPECT_LT(best, 100ms);
}

TEST_F(LoopbackHostTest, DeepJsonIsRefusedAtTheDepthLimitAndTheHostGoesOn) {
  // 120 KB nested 60,000 deep in a graph argument, for each command that reads a graph.
  const std::string deep = R"({"graph":)" + std::string(60'000, '[') + std::string(60'000, ']') + "}";
  const std::string where = ": the call's arguments are nested more than 128 levels deep (at line 1 column 137)";
  const std::pair<std::string, std::string> cases[] = {
      {"strategy_calculate", "invalid args `graph` for command `strategy_calculate`"},
      {"strategy_validate_connection", "invalid args `graph` for command `strategy_validate_connection`"},
      {"environment_save", "invalid args `id` for command `environment_save`"},
      {"strategy_backtest_csv", "invalid args `graph` for command `strategy_backtest_csv`"},
  };
  for (const auto& [command, refusal] : cases)
    EXPECT_EQ(raw_call(command, deep), std::pair(400, nlohmann::json(refusal + where).dump())) << command;
  EXPECT_EQ(raw_call("update_pending", "{}"), std::pair(200, std::string("false")));
}

TEST_F(LoopbackHostWithShortDeadline, SlowHeadersHoldNoWorkerAndEndAtTheDeadline) {
  // Every event stream the host allows holds its worker...
  auto streams = open_event_streams(64);
  // ...while 200 connections send the head of a call one byte at a time, and one sends nothing.
  const std::string head = call_head("update_pending", "Content-Length: 2\r\n");
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 200; ++i) slow.push_back(std::make_unique<RawConnection>(host->port()));
  RawConnection silent(host->port());
  const auto opened = Clock::now();
  for (auto& connection : slow) connection->send(head.substr(0, 1));
  while (host->connections_waiting_for_headers() < 201 && Clock::now() - opened < 1s) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(host->connections_waiting_for_headers(), 201u);
  std::jthread sender([&](std::stop_token stop) {
    for (std::size_t at = 1; at < 6 && !stop.stop_requested(); ++at) {
      std::this_thread::sleep_for(100ms);
      for (auto& connection : slow) connection->try_send(head.substr(at, 1));
    }
  });

  // Calls keep being answered, well before any of those connections is let go.
  while (Clock::now() - opened < 600ms) {
    const auto started = Clock::now();
    EXPECT_EQ(raw_call("update_pending", "{}"), std::pair(200, std::string("false")));
    EXPECT_LT(Clock::now() - started, 1s);
  }
  sender.request_stop();
  sender.join();

  // At the deadline each is answered 408 and closed; the one that sent nothing is just closed.
  const std::string late = nlohmann::json("The request's headers did not arrive in time.").dump();
  for (auto& connection : slow) EXPECT_EQ(connection->read_answer(), std::pair(408, late));
  EXPECT_EQ(silent.read_until("\r\n"), "");
  EXPECT_GE(Clock::now() - opened, header_deadline);
  const auto answered = Clock::now();
  while (host->connections_waiting_for_headers() > 0 && Clock::now() - answered < 1s) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(host->connections_waiting_for_headers(), 0u);
  EXPECT_EQ(raw_call("update_pending", "{}"), std::pair(200, std::string("false")));
}

TEST_F(LoopbackHostWithShortDeadline, APeerWithoutTheTokenKeepsTheDeadlineForItsWholeExchange) {
  // A page file far larger than the sockets' buffers, asked for by a peer that does not read it:
  // the host stops writing at the deadline and lets the connection go.
  RawConnection connection(host->port());
  connection.send("GET /large HTTP/1.1\r\nHost: " + authority() + "\r\n\r\n");
  std::this_thread::sleep_for(header_deadline + 500ms);
  auto [status, body] = connection.read_answer();
  EXPECT_EQ(status, 200);
  EXPECT_LT(body.size(), StaticAssets::large_bytes);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool measures_memory = false;  // sanitizers keep freed memory in quarantine
#else
constexpr bool measures_memory = true;
#endif

TEST_F(LoopbackHostTest, ACallHoldsItsBodyOnceAndLargeCallsGiveTheirMemoryBack) {
  if (!measures_memory) GTEST_SKIP() << "memory figures mean nothing under a sanitizer";
  support::tune_allocator();  // as velmar-page-host does
  // Text that is not JSON ends the arguments' parse at its first byte, so what the figures show
  // is the host's own handling of the body.
  constexpr std::size_t mebibyte = 1u << 20;
  std::string body(64 * mebibyte, 'x');
  EXPECT_EQ(raw_call("update_pending", "{}"), std::pair(200, std::string("false")));

  std::size_t before = resident();
  reset_peak_resident();
  EXPECT_EQ(raw_call("update_pending", body), std::pair(200, std::string("false")));
  std::size_t peak = peak_resident() - before;
  EXPECT_LT(peak, body.size() * 3 / 2) << "peak " << peak / mebibyte << " MiB for a 64 MiB body";

  // 50 MiB of brackets: reading stops at the depth limit, so nothing beyond the body is built.
  const std::string brackets = R"({"graph":)" + std::string(50 * mebibyte, '[');
  before = resident();
  reset_peak_resident();
  const auto deep = raw_call("strategy_calculate", brackets);
  peak = peak_resident() - before;
  EXPECT_EQ(deep.first, 400);
  EXPECT_LT(peak, brackets.size() * 3 / 2) << "peak " << peak / mebibyte << " MiB for 50 MiB of brackets";

  // Eight calls at once, with bodies of a size that the allocator would keep in its heaps.
  std::string_view part(body.data(), 32 * mebibyte);
  std::vector<std::thread> burst;
  before = resident();
  for (int i = 0; i < 8; ++i) burst.emplace_back([&] { EXPECT_EQ(raw_call("update_pending", part).first, 200); });
  for (auto& call : burst) call.join();
  std::this_thread::sleep_for(300ms);
  std::size_t kept = resident() > before ? resident() - before : 0;
  EXPECT_LT(kept, 4 * mebibyte) << kept / mebibyte << " MiB kept after 8 calls of 32 MiB";
}

}  // namespace
}  // namespace velmar::app
