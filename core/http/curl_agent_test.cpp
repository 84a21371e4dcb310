/*
 * Tests the curl agent over real connections to an HTTP server running inside the test process.
 * Each test starts its own Server on a free loopback port, sends requests through get_body or get,
 * and checks the outcome. Where it matters what was sent, the test reads the request headers that
 * the server recorded, in order of arrival. The agents that reach the server have plain http
 * switched on, since it speaks no TLS.
 */
#include "http/curl_agent.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace velmar::http {
namespace {

using namespace std::chrono_literals;

// A loopback server whose routes the test sets; it keeps the headers of every request.
class Server {
 public:
  // The port is bound before the thread starts, so url() is valid as soon as the constructor
  // returns. The wait for is_running keeps a test from sending requests, or stopping the server,
  // before it listens.
  Server() {
    server_.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text", 301); });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    server_.Get("/partial", [](const httplib::Request&, httplib::Response& res) {
      res.status = 206;
      res.set_content("part", "text/plain");
    });
    // The ETag is set before the condition is checked, so the 304 carries it too. The signature
    // value has blanks around it, a tab inside and non-ASCII bytes, to show what the agent trims
    // and what it keeps.
    server_.Get("/tagged", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("ETag", "\"v1\"");
      if (req.get_header_value("If-None-Match") == "\"v1\"") {
        res.status = 304;
        return;
      }
      res.set_header("X-Signature", "  ab\tcd\xC3\xA9  ");
      res.set_content("tagged", "text/plain");
    });
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(700ms);
      res.set_content("late", "text/plain");
    });
    // Serves the requested number of "x" bytes, with a Content-Length for "declared" and without
    // one for "chunked". The chunked provider is called again with a growing offset: 70000 bytes
    // go out as 30000, 30000 and 10000. It captures the body by value because it runs after this
    // handler has returned.
    server_.Get(R"(/bytes/(\d+)/(declared|chunked))", [](const httplib::Request& req, httplib::Response& res) {
      const std::string body(std::stoul(req.matches[1]), 'x');
      if (req.matches[2] == "declared") return res.set_content(body, "application/octet-stream");
      res.set_chunked_content_provider("application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
        const std::size_t n = std::min<std::size_t>(body.size() - offset, 30'000);
        if (n > 0) sink.write(body.data() + offset, n);
        if (offset + n == body.size()) sink.done();
        return true;
      });
    });
    // Runs before routing, so a request is recorded whichever route it asks for; Unhandled lets
    // routing continue. The lock is needed because requests are handled on server threads while
    // the test reads seen_.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex_);
      seen_.push_back(req.headers);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // stop makes listen_after_bind return, so that join can finish. The thread must be joined before
  // the members it uses are destroyed.
  ~Server() {
    server_.stop();
    thread_.join();
  }

  [[nodiscard]] std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  [[nodiscard]] std::vector<httplib::Headers> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<httplib::Headers> seen_;
};

std::string text_of(const Response& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

const AgentSettings test_path{.user_agent = "VELMAR/0.16.2", .plain_http = true};

TEST(CurlAgent, SendsItsUserAgentAndAcceptButNoAcceptEncoding) {
  Server server;
  auto body = get_body(CurlAgent(test_path), {.url = server.url("/text"), .accept = "application/json"});
  ASSERT_TRUE(body) << body.error().text;
  EXPECT_EQ(body->status, 200);
  EXPECT_EQ(text_of(*body), "hello");
  // The second agent has no user agent set; its request is seen[1] below.
  ASSERT_TRUE(get_body(CurlAgent({.plain_http = true}), {.url = server.url("/text")}));

  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].find("User-Agent")->second, "VELMAR/0.16.2");
  EXPECT_EQ(seen[0].find("Accept")->second, "application/json");
  EXPECT_EQ(seen[0].count("Accept-Encoding"), 0u);
  EXPECT_EQ(seen[1].count("User-Agent"), 0u) << "an empty user agent sends none";
}

TEST(CurlAgent, SendsTheRequestsHeadersAndHandsBackTheResponsesAsReceived) {
  Server server;
  CurlAgent agent(test_path);
  auto fresh = get_body(agent, {.url = server.url("/tagged"), .headers = {{"X-Extra", "one two"}}});
  ASSERT_TRUE(fresh) << fresh.error().text;
  EXPECT_EQ(fresh->status, 200);
  EXPECT_EQ(header_value(fresh->headers, "etag"), "\"v1\"");
  EXPECT_EQ(header_value(fresh->headers, "x-signature"), "ab\tcd\xC3\xA9") << "bytes kept, blanks around dropped";
  EXPECT_EQ(header_value(fresh->headers, "x-missing"), std::nullopt);

  Headers seen_by_sink;
  auto unchanged = get_body(agent, {.url = server.url("/tagged"),
                                    .headers = {{"If-None-Match", "\"v1\""}},
                                    .on_headers = [&](const Headers& h) { seen_by_sink = h; }});
  // A 304 is an answer and not a failure, so the outcome holds a value with an empty body.
  ASSERT_TRUE(unchanged) << unchanged.error().text;
  EXPECT_EQ(unchanged->status, 304);
  EXPECT_EQ(header_value(unchanged->headers, "ETag"), "\"v1\"");
  EXPECT_EQ(seen_by_sink, unchanged->headers) << "the caller's sink sees them too";

  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].count("If-None-Match"), 0u);
  EXPECT_EQ(seen[0].find("X-Extra")->second, "one two");
  EXPECT_EQ(seen[1].find("If-None-Match")->second, "\"v1\"");

  // The body of a 404 is dropped, but its headers were handed over before the first body piece
  // arrived.
  auto missing = get_body(agent, {.url = server.url("/missing")});
  ASSERT_TRUE(missing);
  EXPECT_EQ(header_value(missing->headers, "Content-Type"), "text/plain") << "an unwanted body's headers still come";

  // An exception from the header sink ends the exchange as a failure of kind sink with the
  // exception's own text.
  auto throwing = agent.get({.url = server.url("/tagged"), .on_headers = [](const Headers&) { throw std::runtime_error("no room"); }},
                            [](std::span<const std::uint8_t>, std::optional<std::uint64_t>) {});
  ASSERT_FALSE(throwing);
  EXPECT_EQ(throwing.error().kind, FailureKind::sink);
  EXPECT_EQ(throwing.error().text, "no room");
}

TEST(CurlAgent, RefusesPlainHttpOutsideTheTestPathAndFollowsNoRedirect) {
  Server server;
  const auto production = http_agent("VELMAR/0.16.2");
  const CurlAgent plain_default{AgentSettings{}};
  // Covers both ways to get an agent without plain http: the factory and default settings. The
  // empty seen list afterwards shows that the refusal came before any request was sent.
  for (const Agent* agent : std::initializer_list<const Agent*>{production.get(), &plain_default}) {
    EXPECT_FALSE(agent->permits(server.url("/text")));
    auto refused = get_body(*agent, {.url = server.url("/text")});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, FailureKind::refused);
  }
  EXPECT_TRUE(server.seen().empty());

  // One recorded request shows that the 301 was returned as it came and /text was not fetched.
  auto moved = get_body(*http_agent("VELMAR/0.16.2", allow_plain_http), {.url = server.url("/moved")});
  ASSERT_TRUE(moved) << moved.error().text;
  EXPECT_EQ(moved->status, 301);
  EXPECT_TRUE(moved->bytes.empty());
  EXPECT_EQ(server.seen().size(), 1u);
}

// One byte over the cap must fail and the exact size must pass. The declared body fails on its
// announced length of 100001. The chunked one fails only when the received count passes 100000,
// and the piece that crosses is not delivered, so delivered stays within the cap.
TEST(CurlAgent, EnforcesTheBodyCapWhileStreamingWithOrWithoutContentLength) {
  Server server;
  CurlAgent agent(test_path);
  for (std::string_view length : {"declared", "chunked"}) {
    std::uint64_t delivered = 0;
    auto over = agent.get({.url = server.url("/bytes/100001/" + std::string(length)), .max_body = 100'000},
                          [&](std::span<const std::uint8_t> piece, std::optional<std::uint64_t>) { delivered += piece.size(); });
    ASSERT_FALSE(over) << length;
    EXPECT_EQ(over.error().kind, FailureKind::too_large);
    EXPECT_EQ(over.error().text, "the response body is larger than request limit: 100000");
    EXPECT_LE(delivered, 100'000u);

    auto exact = get_body(agent, {.url = server.url("/bytes/100000/" + std::string(length)), .max_body = 100'000});
    ASSERT_TRUE(exact) << exact.error().text;
    EXPECT_EQ(exact->bytes.size(), 100'000u);
  }
  // A cap of zero is a real limit, unlike an unset one, so a single byte is too much.
  auto empty_allowed = get_body(agent, {.url = server.url("/bytes/1/declared"), .max_body = 0});
  ASSERT_FALSE(empty_allowed);
  EXPECT_EQ(empty_allowed.error().text, "the response body is larger than request limit: 0");
}

TEST(CurlAgent, ReportsTheContentLengthOnlyWhenTheServerGivesIt) {
  Server server;
  CurlAgent agent(test_path);
  for (auto [length, expected] : {std::pair{"declared", std::optional<std::uint64_t>(70'000)},
                                  std::pair{"chunked", std::optional<std::uint64_t>()}}) {
    std::vector<std::optional<std::uint64_t>> seen;
    auto got = agent.get({.url = server.url("/bytes/70000/" + std::string(length))},
                         [&](std::span<const std::uint8_t>, std::optional<std::uint64_t> total) { seen.push_back(total); });
    ASSERT_TRUE(got) << got.error().text;
    // Without this check the loop below would pass even if the sink had not been called.
    ASSERT_FALSE(seen.empty());
    for (const auto& total : seen) EXPECT_EQ(total, expected);
  }
}

TEST(CurlAgent, DeliversOnlyTheBodiesOfWantedStatuses) {
  Server server;
  CurlAgent agent(test_path);
  struct Case {
    std::string_view path;
    long body_status;
    long status;
    std::string_view body;
  };
  // A body_status of zero accepts the 206 as one of the 2xx statuses, while 200 accepts only 200
  // and leaves the same 206 without its body. An unwanted body still gives a successful outcome
  // with the server's status.
  const Case cases[] = {
      {"/missing", 0, 404, ""}, {"/partial", 0, 206, "part"}, {"/partial", 200, 206, ""}, {"/text", 200, 200, "hello"}};
  for (const auto& c : cases) {
    auto got = get_body(agent, {.url = server.url(c.path), .body_status = c.body_status});
    ASSERT_TRUE(got) << c.path << ": " << got.error().text;
    EXPECT_EQ(got->status, c.status) << c.path;
    EXPECT_EQ(text_of(*got), c.body) << c.path << " " << c.body_status;
  }
}

TEST(CurlAgent, AnUnansweredRequestEndsAtTheAgentsOrTheRequestsTimeout) {
  Server server;
  // The route answers after 700 ms, so ending within 600 ms shows that the 200 ms limit cut the
  // request short. Curl's own timeout ends it, hence the kind transport.
  const auto started = std::chrono::steady_clock::now();
  auto by_agent = get_body(CurlAgent({.total_timeout = 200ms, .plain_http = true}), {.url = server.url("/slow")});
  ASSERT_FALSE(by_agent);
  EXPECT_EQ(by_agent.error().kind, FailureKind::transport);
  EXPECT_NE(by_agent.error().text.find("timed out"), std::string::npos) << by_agent.error().text;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 600ms);

  // Under the agent's 10 s the answer would arrive in time, so the failure proves that the
  // request's 200 ms took precedence.
  auto by_request = get_body(CurlAgent({.total_timeout = 10s, .plain_http = true}),
                             {.url = server.url("/slow"), .total_timeout = 200ms});
  ASSERT_FALSE(by_request);
  EXPECT_EQ(by_request.error().kind, FailureKind::transport);
}

// get keeps its state in a handle and an Exchange of its own, so calls on one agent must not mix.
// Six threads with 20 requests each give 120 good answers; each body is exactly as long as its
// cap, so one stray byte would fail the request.
TEST(CurlAgent, SixThreadsShareOneAgent) {
  Server server;
  const auto agent = http_agent("VELMAR/0.16.2", allow_plain_http);
  std::atomic<int> good = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        auto got = get_body(*agent, {.url = server.url("/bytes/50000/chunked"), .max_body = 50'000});
        if (got && got->status == 200 && got->bytes.size() == 50'000) ++good;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, 120);
}

}  // namespace
}  // namespace velmar::http
