/*
 * Runs the download against a fake service on the loopback address and checks the outcome, the
 * exact error text and the requests the fake has recorded. The fixture starts a new fake for each
 * test and points a SnapshotService and a plain http agent at it. A test sets the fake's next
 * answers through change(), then fetches; the switches stay in force until changed again, so steps
 * within one test build on each other.
 */
#include "public_data/snapshot_fetch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_snapshot_service.hpp"
#include "http/curl_agent.hpp"
#include "support/digest.hpp"

namespace velmar::public_data {
namespace {

using fakes::SnapshotAnswer;
using fakes::SnapshotSwitches;

class SnapshotFetch : public ::testing::Test {
 protected:
  std::expected<FetchOutcome, std::string> fetch(const std::optional<std::string>& tag = std::nullopt,
                                                 std::uint64_t limit = kBodyLimit) {
    return fetch_snapshot(*agent, service, service.url(), limit, tag);
  }
  // Gives the error text, or the word "fetched" on success, so that an unexpected success shows up
  // as a plain text mismatch.
  std::string failure(const std::optional<std::string>& tag = std::nullopt) {
    auto got = fetch(tag);
    return got ? "fetched" : got.error();
  }
  // The quoted digest of the fake's current body, which is the tag the fake answers with a 304.
  std::string etag() const { return "\"" + support::sha256_hex(fake.body()) + "\""; }

  // Members are built in the order they are declared, and service asks fake for its URL, so fake
  // has to stay first.
  fakes::FakeSnapshotService fake;
  SnapshotService service = SnapshotService::at(fake.snapshot_url()).value();
  std::unique_ptr<http::Agent> agent = http::http_agent("VELMAR/0.16.2", http::allow_plain_http);
};

TEST(SnapshotServiceAddress, NeedsTheSnapshotPath) {
  auto production = SnapshotService::at("https://data.velmar.example/v1/snapshot.json");
  ASSERT_TRUE(production) << production.error();
  EXPECT_EQ(production->host(), "data.velmar.example");
  EXPECT_EQ(production->attribution(),
            "VELMAR World data (data.velmar.example), official sources, signed by VELMAR's collector");
  EXPECT_EQ(SnapshotService::at("http://127.0.0.1:5000/v1/snapshot.json")->host(), "127.0.0.1");
  // The address with "/../" would resolve to the right path, yet it is refused because the path
  // has to match as written. The last two entries lack a scheme and host.
  for (std::string_view bad : {"https://data.example/v1/snapshot.json?x=1", "https://data.example/v1/snapshot",
                               "https://data.example/v1/../v1/snapshot.json", "/v1/snapshot.json", ""})
    EXPECT_FALSE(SnapshotService::at(std::string(bad))) << bad;
}

TEST_F(SnapshotFetch, ASignedAnswerKeepsItsBytesAndSignature) {
  auto got = fetch();
  ASSERT_TRUE(got) << got.error();
  const auto* fetched = std::get_if<Fetched>(&*got);
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->body, fake.body());
  EXPECT_EQ(fetched->signature, fake.collector().sign(fake.body()));
  // Exactly one request went out, and it carried no If-None-Match because no tag was given.
  EXPECT_EQ(fake.requests(), (std::vector<fakes::SnapshotRequest>{{"/v1/snapshot.json", std::nullopt}}));
}

TEST_F(SnapshotFetch, TheKeptTagGoesOutAndA304IsUnchangedOnlyWhenItWasSent) {
  auto unchanged = fetch(etag());
  ASSERT_TRUE(unchanged) << unchanged.error();
  EXPECT_TRUE(std::holds_alternative<Unchanged>(*unchanged));
  EXPECT_EQ(fake.requests().back().if_none_match, etag());

  // Sending some tag is not enough for Unchanged: one that does not match the body brings the full
  // answer.
  auto other_tag = fetch("\"other\"");
  ASSERT_TRUE(other_tag);
  EXPECT_TRUE(std::holds_alternative<Fetched>(*other_tag));

  // Forces a 304 although no tag is sent, which the client must report as a failure.
  fake.change([](SnapshotSwitches& s) { s.status = 304; });
  EXPECT_EQ(failure(), "HTTP 304") << "a fresh download has no use for a 304";
}

TEST_F(SnapshotFetch, StatusTexts) {
  // 301 shows that a redirect is reported as it stands, and 206 that a success status other than
  // 200 is not taken for a complete body.
  const std::pair<int, std::string> cases[] = {
      {429, "too many requests from this connection, 127.0.0.1 accepts more in a few seconds"},
      {500, "HTTP 500"},
      {301, "HTTP 301"},
      {404, "HTTP 404"},
      {206, "HTTP 206"},
  };
  for (const auto& [status, text] : cases) {
    fake.change([status](SnapshotSwitches& s) { s.status = status; });
    EXPECT_EQ(failure(), text) << status;
  }
  // One request for each of the five cases; a followed redirect would have added a sixth.
  EXPECT_EQ(fake.requests().size(), std::size(cases)) << "no redirect was followed";
}

TEST_F(SnapshotFetch, AMissingOrNonAsciiSignatureIsNone) {
  for (SnapshotAnswer answer : {SnapshotAnswer::unsigned_body, SnapshotAnswer::non_ascii_signature}) {
    fake.change([answer](SnapshotSwitches& s) { s.answer = answer; });
    auto got = fetch();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(std::get<Fetched>(*got).signature, std::nullopt);
  }
  // The blanks and tabs around the value are gone from the result while the inner space stays, so
  // the printable check has to accept a space.
  fake.change([](SnapshotSwitches& s) {
    s.answer = SnapshotAnswer::signed_body;
    s.signature = "\t ab cd \t";
  });
  EXPECT_EQ(std::get<Fetched>(fetch().value()).signature, "ab cd") << "tabs and blanks are ASCII";
}

TEST_F(SnapshotFetch, ABodyOverTheLimitFailsWithTheClientsDescription) {
  fake.change([](SnapshotSwitches& s) { s.answer = SnapshotAnswer::oversized; });
  EXPECT_EQ(failure(), "the response body is larger than request limit: 16777216");
  // The fake still sends its oversized body; the 10 in the text shows that the caller's limit
  // reaches the client, not just the default.
  auto small_limit = fetch(std::nullopt, 10);
  ASSERT_FALSE(small_limit);
  EXPECT_EQ(small_limit.error(), "the response body is larger than request limit: 10");
}

TEST_F(SnapshotFetch, AnyOtherAddressIsRefusedWithoutARequest) {
  const std::string url = fake.snapshot_url();
  // Differs from the service's URL in the case of one letter, which the exact comparison must
  // notice.
  std::string upper = url;
  upper.replace(upper.find("snapshot"), 8, "Snapshot");
  for (const std::string& other : {url + "/", upper, url + "?v=2", fake.base_url() + "/v1/other.json"}) {
    auto got = fetch_snapshot(*agent, service, other, kBodyLimit, std::nullopt);
    ASSERT_FALSE(got) << other;
    EXPECT_EQ(got.error(), "refused a request outside VELMAR World data");
  }
  // The refusal happens before the agent is used, so the fake has seen nothing.
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(SnapshotFetch, ATransportFailureIsTheClientsDescription) {
  // This agent is made without allow_plain_http, so it turns down the fake's http address before
  // the service can answer.
  auto production = http::http_agent("VELMAR/0.16.2");
  auto refused = fetch_snapshot_fresh(*production, service, service.url(), kBodyLimit);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the address must use https");

  // The answer takes 1500 ms and the client below gives up after 300 ms, a wide margin that keeps
  // the timeout certain on a slow machine.
  fake.change([](SnapshotSwitches& s) { s.delay_ms = 1500; });
  const http::CurlAgent quick({.total_timeout = std::chrono::milliseconds(300), .plain_http = true});
  auto late = fetch_snapshot_fresh(quick, service, service.url(), kBodyLimit);
  ASSERT_FALSE(late);
  EXPECT_THAT(late.error(), ::testing::HasSubstr("timed out"));
}

}  // namespace
}  // namespace velmar::public_data
