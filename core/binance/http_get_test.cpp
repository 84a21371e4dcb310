/*
 * Exercises the guarded GET in two ways. A counting agent without a network shows which URLs get
 * past the guard, and a fake exchange, told through switches how to misbehave, shows how statuses,
 * body sizes and delays come back to the caller. The last test checks how base URLs decide the
 * addresses and whether plain http is permitted.
 */
#include "binance/http_get.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "binance/archive_fetch.hpp"
#include "fake_exchange.hpp"
#include "http/curl_agent.hpp"

namespace velmar::binance {
namespace {

using fakes::ArchiveFault;
using fakes::ArchiveSwitches;
using fakes::FakeExchange;

// An agent that counts its calls and answers nothing.
class CountingAgent final : public http::Agent {
 public:
  // Permitting everything leaves the guard of AgentGet as the only thing that can refuse a URL in
  // this test.
  [[nodiscard]] bool permits(std::string_view) const override { return true; }
  [[nodiscard]] http::Outcome<long> get(const http::Request&, const http::BodySink&) const override {
    ++calls;
    return 404;
  }
  mutable std::atomic<int> calls = 0;
};

TEST(HttpGet, OnlyTheThreePrefixesPassTheGuardAndRefusalsNeverReachTheNetwork) {
  struct Case {
    std::string_view url;
    bool allowed;
  };
  // The near misses cover a missing or wrong byte after the prefix, another letter case, another
  // scheme, another path and a longer host name that merely begins like the real one.
  const Case cases[] = {
      {"https://data.binance.vision/data/spot/monthly/klines/BTCUSDT/1h/BTCUSDT-1h-2024-01.zip", true},
      {"https://data.binance.vision/data/spot/", true},
      {"https://api.binance.com/api/v3/klines?symbol=BTCUSDT&interval=1h", true},
      {"https://api.binance.com/api/v3/klines?", true},
      {"https://api.binance.com/api/v3/ticker/24hr?symbols=[]", true},
      {"https://api.binance.com/api/v3/klines", false},  // no "?"
      {"https://api.binance.com/api/v3/ticker/24hr", false},
      {"https://api.binance.com/api/v3/klinesx?symbol=BTCUSDT", false},
      {"https://data.binance.vision/data/spot", false},  // no "/"
      {"https://data.binance.vision/data/spotx/a", false},
      {"https://data.binance.vision/data/Spot/monthly", false},  // case
      {"HTTPS://api.binance.com/api/v3/klines?symbol=BTCUSDT", false},
      {"http://api.binance.com/api/v3/klines?symbol=BTCUSDT", false},
      {"http://data.binance.vision/data/spot/monthly", false},
      {"https://api.binance.com/api/v3/order?symbol=BTCUSDT", false},
      {"https://api.binance.com.evil.example/api/v3/klines?x", false},
      {"", false},
  };
  CountingAgent agent;
  AgentGet get(agent, Endpoints::production());
  for (const Case& c : cases) {
    EXPECT_EQ(is_allowed_url(get.endpoints(), c.url), c.allowed) << c.url;
    const int before = agent.calls;
    GetResult got = get.get(c.url, 1024);
    if (c.allowed) {
      EXPECT_EQ(agent.calls, before + 1) << c.url;
      continue;
    }
    // An unchanged count proves that the refusal came before the agent was called.
    EXPECT_EQ(agent.calls, before) << c.url;
    ASSERT_FALSE(got) << c.url;
    EXPECT_EQ(got.error(), "refused a request outside Binance's public data");
  }
}

// A fake exchange with a client for it. The order of the members matters, as later ones use
// earlier ones: the endpoints take the exchange's address, the agent depends on the endpoints, and
// get keeps a reference to the agent, so get must also be destroyed before it.
struct Served {
  FakeExchange exchange;
  Endpoints endpoints = Endpoints::at(exchange.base_url(), exchange.base_url());
  std::unique_ptr<http::Agent> agent = exchange_agent(endpoints);
  AgentGet get{*agent, endpoints};

  std::string url(std::string_view period = "2024-01") const {
    return archive_url(endpoints, ArchiveKind::monthly, "BTCUSDT", "1d", period);
  }
};

TEST(HttpGet, StatusesBecomeABodyAbsentOrHttpN) {
  Served s;
  struct Case {
    ArchiveFault fault;
    GetResult expected;
  };
  // Of these statuses only 404 becomes an absent value; 204 and 301 are errors like the rest, so
  // an answer without content or a redirect is not taken for data.
  const std::vector<Case> cases = {
      {{.missing = true}, std::optional<std::string>()},
      {{.status = 204}, std::unexpected("HTTP 204")},
      {{.status = 301}, std::unexpected("HTTP 301")},
      {{.status = 400}, std::unexpected("HTTP 400")},
      {{.status = 429}, std::unexpected("HTTP 429")},
      {{.status = 500}, std::unexpected("HTTP 500")},
      {{.status = 503}, std::unexpected("HTTP 503")},
  };
  for (const Case& c : cases) {
    s.exchange.set_switches({.every = c.fault});
    EXPECT_EQ(s.get.get(s.url(), kArchiveLimit), c.expected) << c.fault.status;
  }
  s.exchange.set_switches({});
  GetResult zip = s.get.get(s.url(), kArchiveLimit);
  ASSERT_TRUE(zip && *zip) << (zip ? "absent" : zip.error());
  // A ZIP archive starts with the letters PK.
  EXPECT_TRUE((*zip)->starts_with("PK"));
}

TEST(HttpGet, ABodyOfExactlyTheLimitPassesAndOneByteMoreIsRefused) {
  Served s;
  GetResult zip = s.get.get(s.url(), kArchiveLimit);
  ASSERT_TRUE(zip && *zip);
  // The size of the archive just served becomes the limit, so the next two calls sit exactly on
  // the boundary and one byte under it.
  const std::uint64_t size = (*zip)->size();
  EXPECT_EQ(s.get.get(s.url(), size), zip);
  EXPECT_EQ(s.get.get(s.url(), size - 1),
            GetResult(std::unexpected("the response body is larger than request limit: " + std::to_string(size - 1))));

  s.exchange.set_switches({.every = {.oversized_body = true}});  // streamed, no Content-Length
  EXPECT_EQ(s.get.get(s.url(), kArchiveLimit),
            GetResult(std::unexpected(std::string("the response body is larger than request limit: 33554432"))));
}

TEST(HttpGet, ASlowAnswerEndsAtTheAgentsDeadline) {
  Served s;
  s.exchange.set_switches({.every = {.delay_ms = 600}});
  // 150 ms against a delay of 600 ms leaves a wide margin, so the timeout decides the outcome.
  const http::CurlAgent impatient({.user_agent = "VELMAR/0.16.2", .total_timeout = std::chrono::milliseconds(150),
                                   .plain_http = true});
  AgentGet get(impatient, s.endpoints);
  GetResult got = get.get(s.url(), kArchiveLimit);
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().find("timed out"), std::string::npos) << got.error();
}

TEST(HttpGet, TheExchangeAgentAsksPlainHttpOnlyOnTheTestPath) {
  EXPECT_FALSE(exchange_agent(Endpoints::production())->permits("http://127.0.0.1/data/spot/x"));
  // Only the API base is replaced here; one address that differs from production is enough for
  // plain http.
  EXPECT_TRUE(exchange_agent(Endpoints::at("http://127.0.0.1:1", ""))->permits("http://127.0.0.1/data/spot/x"));
  EXPECT_EQ(Endpoints::at("", ""), Endpoints::production());
  // The archive base is the second argument; the different ports show that the two bases are not
  // mixed up.
  EXPECT_EQ(Endpoints::at("http://127.0.0.1:8/", "http://127.0.0.1:9").archive_spot_url, "http://127.0.0.1:9/data/spot");
  EXPECT_EQ(Endpoints::at("http://127.0.0.1:8/", "").klines_url, "http://127.0.0.1:8/api/v3/klines");
  EXPECT_EQ(Endpoints::production().archive_host(), "data.binance.vision");
  EXPECT_EQ(Endpoints::at("http://127.0.0.1:8", "http://127.0.0.1:9").archive_host(), "127.0.0.1");
}

}  // namespace
}  // namespace velmar::binance
