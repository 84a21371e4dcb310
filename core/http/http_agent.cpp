/*
 * Holds the parts of the HTTP client that callers use around an Agent: header lookup, collecting a
 * whole body, URL splitting and the factories that build a CurlAgent. get_body works through the
 * Agent interface alone, by giving get sinks that fill a Response. Only the factories depend on
 * the curl agent, and they set its time limit.
 */
#include "http/http_agent.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <curl/curl.h>

#include "http/curl_agent.hpp"

namespace velmar::http {
namespace {

constexpr std::chrono::milliseconds kWholeRequest = std::chrono::seconds(60);

}  // namespace

// The result points into headers, so it is valid only while that list is unchanged.
std::optional<std::string_view> header_value(const Headers& headers, std::string_view name) {
  const auto same = [name](const Header& h) {
    return std::ranges::equal(h.name, name, [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
  };
  const auto it = std::ranges::find_if(headers, same);
  if (it == headers.end()) return std::nullopt;
  return std::string_view(it->value);
}

Outcome<Response> get_body(const Agent& agent, const Request& request) {
  Response response;
  Request keeping_headers = request;
  // Works on a copy of the request so that the caller's own header sink can be wrapped: the
  // headers are stored first, then passed on.
  keeping_headers.on_headers = [&response, &request](const Headers& headers) {
    response.headers = headers;
    if (request.on_headers) request.on_headers(headers);
  };
  auto status = agent.get(keeping_headers, [&response](std::span<const std::uint8_t> piece, std::optional<std::uint64_t>) {
    response.bytes.insert(response.bytes.end(), piece.begin(), piece.end());
  });
  // On failure the pieces collected so far are dropped with the response.
  if (!status) return std::unexpected(std::move(status).error());
  response.status = *status;
  return response;
}

std::optional<UrlParts> parse_url(std::string_view url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  // The flags let schemes curl does not support parse as well, and keep a path such as "/a/../b"
  // as written.
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) != CURLUE_OK)
    return std::nullopt;
  const auto part = [&handle](CURLUPart which) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(handle.get(), which, &text, 0) != CURLUE_OK) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
  };
  auto scheme = part(CURLUPART_SCHEME);
  auto host = part(CURLUPART_HOST);
  auto path = part(CURLUPART_PATH);
  if (!scheme || !host || !path) return std::nullopt;
  return UrlParts{std::move(*scheme), std::move(*host), std::move(*path), part(CURLUPART_QUERY).has_value()};
}

std::unique_ptr<Agent> http_agent(std::string_view user_agent) {
  return std::make_unique<CurlAgent>(AgentSettings{.user_agent = std::string(user_agent), .total_timeout = kWholeRequest});
}

std::unique_ptr<Agent> http_agent(std::string_view user_agent, AllowPlainHttp) {
  return std::make_unique<CurlAgent>(
      AgentSettings{.user_agent = std::string(user_agent), .total_timeout = kWholeRequest, .plain_http = true});
}

}  // namespace velmar::http
