/*
 * Exercises CurlAgent against a loopback fake: the headers it sends, the scheme rule, redirects,
 * the body cap, the reported length and the timeout. Agents that must reach the fake are built
 * with allow_plain_http, since the fake speaks plain http. Some tests collect the body through
 * get_body, others pass their own sink to watch the single pieces.
 */
#include "app/updater/curl_agent.hpp"

#include <gtest/gtest.h>

#include "app/updater/testing/fake_update_service.hpp"

namespace velmar::app::updater {
namespace {

using testing::FakeUpdateService;
using testing::PackageLength;

TEST(CurlAgent, SendsItsUserAgentAndAcceptButNoAcceptEncoding) {
  FakeUpdateService service;
  service.answer_manifest(200, R"({"version":"0.17.0"})");
  CurlAgent agent(CurlAgent::allow_plain_http);
  auto body = get_body(agent, {.url = service.manifest_url(), .accept = "application/json"});
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(body->status, 200);
  EXPECT_EQ(std::string(body->bytes.begin(), body->bytes.end()), R"({"version":"0.17.0"})");
  const auto headers = service.last_request_headers();
  EXPECT_EQ(headers.find("User-Agent")->second, "VELMAR/0.16.2");
  EXPECT_EQ(headers.find("Accept")->second, "application/json");
  EXPECT_EQ(headers.count("Accept-Encoding"), 0u);
}

TEST(CurlAgent, RefusesPlainHttpOutsideTheTestPathAndFollowsNoRedirect) {
  FakeUpdateService service;
  service.answer_manifest(200, "{}");
  // A default agent must refuse the address itself, so the fake's request count stays at 0.
  auto refused = get_body(CurlAgent{}, {.url = service.manifest_url()});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "The update address must use https.");
  EXPECT_EQ(service.manifest_requests(), 0u);

  // The redirect comes back as an ordinary result with its own status. The body is empty because
  // the sink is fed only for a 2xx status.
  auto moved = get_body(CurlAgent(CurlAgent::allow_plain_http), {.url = service.base_url() + "/moved"});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->status, 302);
  EXPECT_TRUE(moved->bytes.empty());
  EXPECT_EQ(service.manifest_requests(), 0u);
}

TEST(CurlAgent, EnforcesTheBodyCapWhileStreamingWithOrWithoutContentLength) {
  FakeUpdateService service;
  CurlAgent agent(CurlAgent::allow_plain_http);
  // A declared length can be judged before the body arrives, while a chunked body shows its size
  // only as it streams, so the cap has to hold both ways.
  for (PackageLength length : {PackageLength::declared, PackageLength::chunked}) {
    service.serve_package(std::string(300'000, 'x'), length);
    std::uint64_t delivered = 0;
    auto got = agent.get({.url = service.package_url(), .max_body = 100'000},
                         [&](std::span<const std::uint8_t> piece, std::optional<std::uint64_t>) { delivered += piece.size(); });
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, "The answer is larger than 100000 bytes.");
    // How the body is cut into pieces is not fixed, so only the upper bound is checked: of 300,000
    // bytes at most 100,000 may reach the sink.
    EXPECT_LE(delivered, 100'000u);
  }
}

TEST(CurlAgent, ReportsTheContentLengthOnlyWhenTheServerGivesIt) {
  FakeUpdateService service;
  CurlAgent agent(CurlAgent::allow_plain_http);
  for (auto [length, expected] : {std::pair{PackageLength::declared, std::optional<std::uint64_t>(70'000)},
                                  std::pair{PackageLength::chunked, std::optional<std::uint64_t>()}}) {
    service.serve_package(std::string(70'000, 'x'), length);
    std::vector<std::optional<std::uint64_t>> seen;
    auto got = agent.get({.url = service.package_url()},
                         [&](std::span<const std::uint8_t>, std::optional<std::uint64_t> total) { seen.push_back(total); });
    ASSERT_TRUE(got) << got.error();
    ASSERT_FALSE(seen.empty());
    // The total is repeated with each piece, so a sink needs no memory of the first one.
    for (const auto& total : seen) EXPECT_EQ(total, expected);
  }
}

TEST(CurlAgent, AnUnansweredRequestEndsAtItsTimeout) {
  FakeUpdateService service;
  service.hold();
  // The default of zero means no limit, so without these 100 ms the held request could keep the
  // test waiting.
  auto got = get_body(CurlAgent(CurlAgent::allow_plain_http),
                      {.url = service.manifest_url(), .total_timeout = std::chrono::milliseconds(100)});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().code, "update_network");
}

}  // namespace
}  // namespace velmar::app::updater
