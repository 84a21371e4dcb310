/*
 * Runs the bridge over real loopback sockets, testing one side at a time against a scripted peer
 * and both together. The server tests mostly drive a live BridgeServer through RawPeer, which
 * sends exact bytes and so can break the protocol in ways BridgeClient cannot. The client tests
 * put FakeWindow in the server's place, with functions that choose the hello answer and the
 * replies. In both directions the hello comes first, and requests count only after its proof has
 * been accepted. Connection threads are detached, so the server tests wait for them to finish
 * before they end.
 */
#include "mcp/bridge.hpp"

#include <sys/socket.h>

#include <cmath>

#include <thread>

#include <gtest/gtest.h>

#include "mcp/internal/secrets.hpp"
#include "mcp/test_support.hpp"
#include "mcp/texts.hpp"

namespace velmar::mcp {
namespace {

using nlohmann::json;
using testing::RawPeer;
using testing::RecordingHandler;
using namespace std::chrono_literals;

// The method name picks the outcome, so a test can reach a handler failure, an unwritable result
// or a plain echo through one server. The recorded calls show what got as far as the handler.
std::shared_ptr<RecordingHandler> echo_handler() {
  return std::make_shared<RecordingHandler>([](std::string_view method, const json& params) -> support::Result<json> {
    if (method.empty()) return support::fail("mcp_window", "Unknown tool: ");
    // JSON has no NaN, so the handler succeeds but writing its result fails, which leads
    // reply_line to its fallback failure line.
    if (method == "not_writable") return json{{"value", std::nan("")}};
    // The lone 0xff byte is not valid UTF-8; failure_line must turn it into U+FFFD before it can
    // be written.
    if (method == "not_utf8") return support::fail("mcp_window", "bad \xff text");
    return json{{"method", method}, {"params", params}};
  });
}

std::string hello_line(std::string_view token, std::string_view nonce) {
  return *internal::json_line(json{{"nonce", nonce}, {"token", token}});
}

// The hello answer a server owes a client that sent this nonce.
std::string expected_answer(const BridgeServer& server, std::string_view nonce) {
  // Uses compact_json and not json_line, because the line read back from a peer no longer has its
  // line feed.
  return *internal::compact_json(json{{"ok", true}, {"proof", internal::hello_proof(server.token(), nonce)}});
}

// Gives a test its own server and handler. The handler is shared with the server, so a test can
// still inspect the recorded calls.
class BridgeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = BridgeServer::start(handler_);
    ASSERT_TRUE(started.has_value()) << started.error();
    server_.emplace(std::move(*started));
  }
  void TearDown() override {
    // stop() joins just the accept thread; without this wait a connection thread could run on into
    // the next test. The check covers a SetUp that failed before server_ was filled.
    if (server_) testing::wait_until_idle(*server_);
  }

  // A peer whose hello the server confirmed.
  RawPeer confirmed_peer() {
    RawPeer peer = RawPeer::connect(server_->port());
    // EXPECT and not ASSERT, since ASSERT returns without a value and this method must return a
    // peer.
    EXPECT_TRUE(peer.send(hello_line(server_->token(), "n")));
    const auto answer = peer.read_line();
    EXPECT_TRUE(answer && *answer && **answer == expected_answer(*server_, "n"));
    return peer;
  }

  std::shared_ptr<RecordingHandler> handler_ = echo_handler();
  std::optional<BridgeServer> server_;
};

TEST_F(BridgeServerTest, PublishesFreshLowercaseTokenAndItsPort) {
  const Endpoint endpoint = server_->endpoint();
  EXPECT_EQ(endpoint.format_version, 1u);
  EXPECT_EQ(endpoint.port, server_->port());
  EXPECT_NE(endpoint.port, 0);
  EXPECT_EQ(endpoint.pid, static_cast<std::uint32_t>(::getpid()));
  ASSERT_EQ(endpoint.token.size(), 64u);
  EXPECT_EQ(endpoint.token.find_first_not_of("0123456789abcdef"), std::string::npos);
  // A UUID without dashes has 32 digits and its version is the digit at index 12, so the second
  // one's is at 32 + 12 = 44.
  EXPECT_EQ(endpoint.token[12], '4');  // version nibble of both UUIDs
  EXPECT_EQ(endpoint.token[44], '4');
  // The fixture's server is still listening, so the second one must get another port as well as
  // another token.
  auto other = BridgeServer::start(handler_);
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->token(), server_->token());
  EXPECT_NE(other->port(), server_->port());
}

TEST_F(BridgeServerTest, HelloThatFailsTheTokenCheckIsClosedUnanswered) {
  std::string last_digit_differs = server_->token();
  // Changes one digit to a different one and keeps the length, so a comparison that stopped early
  // or looked at length alone would let it through.
  last_digit_differs.back() = last_digit_differs.back() == '0' ? '1' : '0';
  // The token rows cover a wrong last digit, 63 and 65 characters, and a number in place of text.
  // The others lack a nonce or do not parse; "\n" is an empty line.
  const std::vector<std::string> hellos = {
      hello_line(last_digit_differs, "n"),
      hello_line(server_->token().substr(0, 63), "n"),
      hello_line(server_->token() + "0", "n"),
      *internal::json_line(json{{"token", server_->token()}}),  // no nonce to prove against
      *internal::json_line(json{{"nonce", "n"}, {"token", 5}}),
      "not json\n",
      "\n",
  };
  for (const std::string& hello : hellos) {
    // A new peer per row, since a refused hello ends its connection.
    RawPeer peer = RawPeer::connect(server_->port());
    ASSERT_TRUE(peer.send(hello));
    EXPECT_TRUE(peer.sees_end()) << hello;
  }
}

// The server looks up token and nonce by name and ignores other keys, so a hello may carry more.
TEST_F(BridgeServerTest, HelloWithExtraKeysIsConfirmed) {
  RawPeer peer = RawPeer::connect(server_->port());
  ASSERT_TRUE(peer.send(*internal::json_line(json{{"client", "x"}, {"nonce", "abc"}, {"token", server_->token()}})));
  const auto answer = peer.read_line();
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(**answer, expected_answer(*server_, "abc"));
}

TEST_F(BridgeServerTest, HelloOf4096BytesIsAcceptedAndOf4097Refused) {
  for (const std::size_t size : {max_hello_bytes, max_hello_bytes + 1}) {
    const std::string bare = hello_line(server_->token(), "n");
    // The 9 bytes are five for the quoted key, one colon, two quotes and one comma. For size 4096
    // the x's fill whatever the bare hello and these 9 leave.
    const std::size_t pad = size - bare.size() - 9;  // `"pad":"…",` adds 9 bytes besides its x's
    const json padded{{"nonce", "n"}, {"pad", std::string(pad, 'x')}, {"token", server_->token()}};
    const std::string line = *internal::json_line(padded);
    // The size includes the line feed, as bare already had one, so the limit is tested on the
    // whole line as sent.
    ASSERT_EQ(line.size(), size);
    RawPeer peer = RawPeer::connect(server_->port());
    ASSERT_TRUE(peer.send(line));
    const auto answer = peer.read_line();
    ASSERT_TRUE(answer.has_value());
    if (size == max_hello_bytes) {
      EXPECT_EQ(answer->value_or(""), expected_answer(*server_, "n"));
    } else {
      // The read itself succeeds but finds the end of the stream: the server closed without a
      // reply.
      EXPECT_FALSE(answer->has_value());
    }
  }
}

TEST_F(BridgeServerTest, SilentOrSlowClientIsDroppedAfterTwoSeconds) {
  RawPeer silent = RawPeer::connect(server_->port());
  RawPeer slow = RawPeer::connect(server_->port());
  // Part of a hello without its line feed. The server sets the deadline once, before reading, so
  // these bytes must not extend it.
  ASSERT_TRUE(slow.send(R"({"nonce":"n","tok)"));
  const auto start = std::chrono::steady_clock::now();
  // Both waits run against deadlines that started almost together, so the second adds little and
  // the total stays near 2 s, not 4 s.
  EXPECT_TRUE(silent.sees_end());
  EXPECT_TRUE(slow.sees_end());
  const auto waited = std::chrono::steady_clock::now() - start;
  // The clock starts after the connects, when the server's own deadline may already be running, so
  // slightly less than 2000 ms is allowed.
  EXPECT_GE(waited, 1800ms);
  EXPECT_LT(waited, 3500ms);
}

TEST(BridgeServerTimesTest, EachRequestLineHasItsOwnDeadline) {
  // The request time is far below the hello time, so the two deadlines can be told apart by how
  // long the server waits.
  auto server = BridgeServer::start(echo_handler(), ServerTimes{.hello = 2000ms, .request = 300ms});
  ASSERT_TRUE(server.has_value());
  {
    RawPeer peer = RawPeer::connect(server->port());
    ASSERT_TRUE(peer.send(hello_line(server->token(), "n")));
    ASSERT_TRUE(peer.read_line().has_value());
    // One deadline shared by all requests would expire at 300 ms, before the second line goes out
    // at about 400 ms.
    for (int i = 0; i < 3; ++i) {  // 600 ms in all, each line within its own 300 ms
      std::this_thread::sleep_for(200ms);
      ASSERT_TRUE(peer.send(R"({"id":1,"method":"undo"})" "\n"));
      const auto reply = peer.read_line();
      ASSERT_TRUE(reply && *reply);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(peer.sees_end());
    // The idle connection should end after about 300 ms; staying below 1500 ms shows that the 2000
    // ms hello time is not applied here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  }
  // No fixture does this here. The inner block has already destroyed the peer, so its connection
  // can end.
  testing::wait_until_idle(*server);
}

TEST_F(BridgeServerTest, MalformedRequestsAreAnsweredAndTheConnectionStays) {
  RawPeer peer = confirmed_peer();
  // Replies are compared byte for byte, with keys in sorted order as json keeps them: params sent
  // as b, a come back as a, b. An id of the wrong type is still echoed, a missing one becomes
  // null, and so do missing params. One row ends in a carriage return, which must not spoil the
  // parse.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {R"({"id":-1,"method":"undo"})", R"({"error":"Malformed bridge request.","id":-1})"},
      {R"({"id":1.5,"method":"undo"})", R"({"error":"Malformed bridge request.","id":1.5})"},
      {R"({"id":"1","method":"undo"})", R"({"error":"Malformed bridge request.","id":"1"})"},
      {R"({"id":7,"method":5})", R"({"error":"Malformed bridge request.","id":7})"},
      {R"({"method":"undo"})", R"({"error":"Malformed bridge request.","id":null})"},
      {"not json", R"({"error":"Malformed bridge request.","id":null})"},
      {"[1,2]", R"({"error":"Malformed bridge request.","id":null})"},
      {R"({"id":0,"method":"","params":1})", R"({"error":"Unknown tool: ","id":0})"},
      {"{\"id\":9,\"method\":\"undo\",\"params\":{\"b\":[1],\"a\":null}}\r",
       R"({"id":9,"result":{"method":"undo","params":{"a":null,"b":[1]}}})"},
      {R"({"id":10,"method":"get_graph"})", R"({"id":10,"result":{"method":"get_graph","params":null}})"},
      {R"({"id":11,"method":"not_writable"})",
       R"({"error":"VELMAR could not send the tool's result: a non-finite float cannot be written as JSON","id":11})"},
      {R"({"id":12,"method":"not_utf8"})", "{\"error\":\"bad \xef\xbf\xbd text\",\"id\":12}"},
  };
  // The rows share one connection, so a server that closed it after a malformed line would fail
  // the next row.
  for (const auto& [request, reply] : rows) {
    ASSERT_TRUE(peer.send(request + "\n"));
    const auto line = peer.read_line();
    ASSERT_TRUE(line && *line) << request;
    EXPECT_EQ(**line, reply);
  }
  // The seven rows before it are malformed and must not reach the handler, so the first recorded
  // call is the eighth row's.
  EXPECT_EQ(handler_->calls().front().first, "");  // the empty method reached the handler
}

TEST_F(BridgeServerTest, NinthConnectionIsClosedUntilOneOfEightEnds) {
  std::vector<RawPeer> eight;
  // Reading the hello answer inside confirmed_peer proves that the server has already counted the
  // connection, so the limit is truly reached before the next one.
  for (int i = 0; i < max_bridge_connections; ++i) eight.push_back(confirmed_peer());
  // Closed at once, well before the hello deadline would end it.
  RawPeer ninth = RawPeer::connect(server_->port());
  EXPECT_TRUE(ninth.sees_end(1000ms));

  eight.front().close();
  bool served = false;
  // The slot is freed when the server's thread notices the close, which takes an unknown moment.
  // Up to 40 tries with 50 ms pauses allow about 2 s for it.
  for (int attempt = 0; attempt < 40 && !served; ++attempt) {
    RawPeer next = RawPeer::connect(server_->port());
    // The result is ignored, because a peer refused for lack of a slot may already be closed when
    // this is sent.
    next.send(hello_line(server_->token(), "n"));
    const auto answer = next.read_line();
    served = answer && *answer;
    if (!served) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(served);
}

TEST_F(BridgeServerTest, AfterStopAConfirmedClientGetsNoAnswerAndNewOnesCannotConnect) {
  auto client = BridgeClient::connect(server_->endpoint());
  ASSERT_TRUE(client.has_value()) << client.error();
  const Endpoint endpoint = server_->endpoint();
  server_->stop();
  // The second call finds the accept thread no longer joinable and returns at once.
  server_->stop();
  // The connection's thread outlives stop() while it waits for a line. This request wakes it, it
  // sees the stop flag and closes without a reply, and the client reports the ended stream as
  // not_running.
  const auto reply = client->call("undo", json::object());
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().message, not_running.text);
  // The listener is closed by now, so this fails in the connect step, before a hello.
  const auto late = BridgeClient::connect(endpoint);
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().message, not_running.text);
}

TEST_F(BridgeServerTest, ClientCallsCountTheirIdsFromOne) {
  auto client = BridgeClient::connect(server_->endpoint());
  ASSERT_TRUE(client.has_value()) << client.error();
  for (int i = 0; i < 2; ++i) {
    const auto value = client->call("undo", json{{"environment", "e"}});
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_EQ(*value, (json{{"method", "undo"}, {"params", {{"environment", "e"}}}}));
  }
  const auto failed = client->call("", json(nullptr));
  ASSERT_FALSE(failed.has_value());
  // The server sends just the message, so the code compared here is the one the client adds to
  // every error reply.
  EXPECT_EQ(failed.error(), support::CodedError::make(window_failure_code, "Unknown tool: "));
}

// A stand-in window: accepts one connection, answers the hello and then each request through
// the given functions. An answer of `hang` writes nothing and waits for the client to leave;
// an empty answer, or one without a final line feed, closes the connection after it.
class FakeWindow {
 public:
  // A marker recognised by its content in answer(); it is never sent.
  static constexpr std::string_view hang = "<hang>";
  using HelloAnswer = std::function<std::string(const json& hello, std::string_view token)>;
  using Reply = std::function<std::string(const json& request)>;

  FakeWindow(HelloAnswer hello_answer, Reply reply) {
    auto listener = internal::listen_loopback();
    EXPECT_TRUE(listener.has_value());
    listener_ = std::move(*listener);
    port_ = *internal::local_port(listener_);
    // The port is already listening, so a client may connect before accept runs. The thread holds
    // this, so the object must stay where it was built.
    thread_ = std::thread([this, hello_answer = std::move(hello_answer), reply = std::move(reply)] {
      RawPeer peer(internal::Socket(::accept(listener_.fd(), nullptr, nullptr)));
      if (!answer(peer, hello_answer(read_json(peer), token()))) return;
      while (auto request = peer.read_line()) {
        // Stops at a closed stream, or when answer() says that the connection is over.
        if (!*request || !answer(peer, reply(*internal::parse_json(**request)))) return;
      }
    });
  }
  // Waits until the script has ended. A client must have connected by then, since accept has no
  // time limit.
  ~FakeWindow() { thread_.join(); }

  [[nodiscard]] Endpoint endpoint() const { return Endpoint{1, port_, token(), 1}; }
  [[nodiscard]] static std::string token() { return std::string(64, 'a'); }

  // The hello answer line a real window gives.
  static std::string proper_answer(const json& hello, std::string_view token) {
    // The token is a parameter so that a test can have the proof made under a different one.
    return *internal::json_line(
        json{{"ok", true}, {"proof", internal::hello_proof(token, hello["nonce"].get<std::string>())}});
  }

 private:
  static json read_json(RawPeer& peer) {
    const auto line = peer.read_line();
    // Falls back to null JSON, so a hello that is missing or unreadable still reaches the answer
    // function.
    return line && *line ? internal::parse_json(**line).value_or(json()) : json();
  }

  static bool answer(RawPeer& peer, const std::string& text) {
    if (text == hang) {
      (void)peer.sees_end(std::chrono::seconds(10));
      // False makes the thread return, which destroys the peer and with it the connection.
      return false;
    }
    // The order matters: empty text is not sent, while text without a line feed is sent first and
    // then ends the connection.
    return !text.empty() && peer.send(text) && text.ends_with('\n');  // no line feed: the last line
  }

  internal::Socket listener_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Copies the request's id, without which the client would report out_of_order.
std::string reply_with_result(const json& request) {
  return *internal::json_line(json{{"id", request["id"]}, {"result", {{"ok", 1}}}});
}

TEST(BridgeClientTest, ServerThatCannotProveTheTokenIsRefused) {
  // Each row spoils one part of the hello answer. In the two rows that alter ok the proof stays
  // right, so the refusal must come from ok alone.
  const std::vector<std::pair<std::string, FakeWindow::HelloAnswer>> rows = {
      {"no proof", [](const json&, std::string_view) { return std::string("{\"ok\":true}\n"); }},
      {"proof under another token",
       [](const json& hello, std::string_view) { return FakeWindow::proper_answer(hello, "b"); }},
      {"proof of another nonce",
       [](const json&, std::string_view token) { return FakeWindow::proper_answer(json{{"nonce", "x"}}, token); }},
      {"ok false",
       [](const json& hello, std::string_view token) {
         json answer = *internal::parse_json(FakeWindow::proper_answer(hello, token));
         answer["ok"] = false;
         return *internal::json_line(answer);
       }},
      {"ok as a number",
       [](const json& hello, std::string_view token) {
         json answer = *internal::parse_json(FakeWindow::proper_answer(hello, token));
         answer["ok"] = 1;
         return *internal::json_line(answer);
       }},
      {"not json", [](const json&, std::string_view) { return std::string("ok\n"); }},
      {"closed", [](const json&, std::string_view) { return std::string(); }},
  };
  for (const auto& [name, hello_answer] : rows) {
    bool requested = false;
    // Held in an optional so that the window can be ended before requested is read.
    std::optional<FakeWindow> window;
    window.emplace(hello_answer, [&requested](const json& request) {
      requested = true;
      return reply_with_result(request);
    });
    const auto client = BridgeClient::connect(window->endpoint());
    ASSERT_FALSE(client.has_value()) << name;
    EXPECT_EQ(client.error().message, connection_refused.text) << name;
    // Joins the window's thread, which may write requested; reading the flag before this would be
    // a data race.
    window.reset();
    EXPECT_FALSE(requested) << name;
  }
}

TEST(BridgeClientTest, RepliesBecomeValuesOrFailureTexts) {
  struct Row {
    std::string name;
    FakeWindow::Reply reply;
    support::Result<json> expected;
  };
  const auto failure = [](const FailureText& text) { return support::fail(text.code, text.text); };
  // The client's first id is 1, so an id of 2 or the text "1" is out_of_order. The long row holds
  // max_line_bytes x's and exceeds the limit through the JSON around them. A stream closed with no
  // bytes gives not_running, while a timeout gives no_answer.
  const std::vector<Row> rows = {
      {"result", reply_with_result, json{{"ok", 1}}},
      {"result as a last line without line feed",
       [](const json& request) { return *internal::compact_json(json{{"id", request["id"]}, {"result", 2}}); }, 2},
      {"error number without result",
       [](const json& request) { return *internal::json_line(json{{"error", 5}, {"id", request["id"]}}); },
       json(nullptr)},
      {"window failure",
       [](const json& request) { return *internal::json_line(json{{"error", "Nothing to undo."}, {"id", request["id"]}}); },
       support::fail(window_failure_code, "Nothing to undo.")},
      {"another id", [](const json&) { return std::string("{\"id\":2,\"result\":1}\n"); }, failure(out_of_order)},
      {"id as text", [](const json&) { return std::string("{\"id\":\"1\",\"result\":1}\n"); }, failure(out_of_order)},
      {"not json", [](const json&) { return std::string("{\"id\":1,\n"); }, failure(invalid_response)},
      {"not UTF-8", [](const json&) { return std::string("{\"id\":1,\"result\":\"\xff\"}\n"); }, failure(no_answer)},
      {"too long",
       [](const json&) { return "{\"id\":1,\"result\":\"" + std::string(max_line_bytes, 'x') + "\"}\n"; },
       failure(no_answer)},
      {"no answer in time", [](const json&) { return std::string(FakeWindow::hang); }, failure(no_answer)},
      {"closed without answering", [](const json&) { return std::string(); }, failure(not_running)},
  };
  for (const Row& row : rows) {
    FakeWindow window(FakeWindow::proper_answer, row.reply);
    // The short read time lets the hanging row fail after 300 ms.
    auto client = BridgeClient::connect(window.endpoint(), ClientTimes{.connect = 2000ms, .read = 300ms});
    ASSERT_TRUE(client.has_value()) << row.name << ": " << client.error();
    auto value = client->call("list_datasets", json::object());
    // The window's thread waits for the client to leave, and the window's destructor joins that
    // thread.
    client->close();
    EXPECT_EQ(value, row.expected) << row.name;
  }
}

TEST(BridgeClientTest, NoListenerMeansNotRunning) {
  auto listener = internal::listen_loopback();
  ASSERT_TRUE(listener.has_value());
  // Listening and then closing yields a port that nobody is expected to serve.
  const std::uint16_t port = *internal::local_port(*listener);
  listener->close();
  const auto client = BridgeClient::connect(Endpoint{1, port, std::string(64, 'a'), 1});
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().message, not_running.text);
}

}  // namespace
}  // namespace velmar::mcp
