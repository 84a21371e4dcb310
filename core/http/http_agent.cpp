#include "http/http_agent.hpp"

#include <chrono>

#include "http/curl_agent.hpp"

namespace velmar::http {
namespace {

constexpr std::chrono::milliseconds kWholeRequest = std::chrono::seconds(60);

}  // namespace

Outcome<Response> get_body(const Agent& agent, const Request& request) {
  Response response;
  auto status = agent.get(request, [&response](std::span<const std::uint8_t> piece, std::optional<std::uint64_t>) {
    response.bytes.insert(response.bytes.end(), piece.begin(), piece.end());
  });
  if (!status) return std::unexpected(std::move(status).error());
  response.status = *status;
  return response;
}

std::unique_ptr<Agent> http_agent(std::string_view user_agent) {
  return std::make_unique<CurlAgent>(AgentSettings{.user_agent = std::string(user_agent), .total_timeout = kWholeRequest});
}

std::unique_ptr<Agent> http_agent(std::string_view user_agent, AllowPlainHttp) {
  return std::make_unique<CurlAgent>(
      AgentSettings{.user_agent = std::string(user_agent), .total_timeout = kWholeRequest, .plain_http = true});
}

}  // namespace velmar::http
