/*
 * Performs a GET through the agent once the URL has passed the prefix guard, and reduces the
 * answer to a body, an absent value or an error text.
 */
#include "binance/http_get.hpp"

namespace velmar::binance {

bool is_allowed_url(const Endpoints& endpoints, std::string_view url) {
  auto after = [url](std::string_view prefix, char next) {
    // The byte after the prefix must match as well, otherwise klinesx would pass for klines; the
    // size test comes first so that the index is valid.
    return url.size() > prefix.size() && url.starts_with(prefix) && url[prefix.size()] == next;
  };
  return after(endpoints.archive_spot_url, '/') || after(endpoints.klines_url, '?') || after(endpoints.ticker_url, '?');
}

std::string over_limit_text(std::uint64_t limit) {
  return "the response body is larger than request limit: " + std::to_string(limit);
}

support::CodedError network_error(std::string_view error) {
  return support::CodedError::make_owned(
      "network", "Could not reach Binance market data: " + std::string(error) + ". Check the internet connection.");
}

GetResult AgentGet::get(std::string_view url, std::uint64_t limit) const {
  if (!is_allowed_url(endpoints(), url)) return std::unexpected(std::string(kRefusedText));
  std::string body;
  const http::Request request{.url = std::string(url), .max_body = limit, .body_status = 200};
  auto status = agent_.get(request, [&body](std::span<const std::uint8_t> piece, std::optional<std::uint64_t>) {
    body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  if (!status) return std::unexpected(std::move(status).error().text);
  // An empty body with status 200 is still a present value, unlike the empty optional of a 404.
  if (*status == 200) return std::optional<std::string>(std::move(body));
  if (*status == 404) return std::optional<std::string>();
  return std::unexpected("HTTP " + std::to_string(*status));
}

}  // namespace velmar::binance
