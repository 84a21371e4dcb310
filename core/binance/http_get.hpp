#pragma once
// HttpGet: the one way the market data client reads the network. One GET with a byte limit, reduced
// to three cases: the body of a 200 answer, absent (404), or an error text. The implementation on
// the agent refuses every URL outside the three endpoints' prefixes without any network access.
//   auto agent = exchange_agent(endpoints);
//   AgentGet get(*agent, endpoints);
//   GetResult zip = get.get(endpoints.archive_spot_url + "/monthly/klines/...zip", kArchiveLimit);
//   if (!zip) fail(zip.error());  else if (!*zip) missing();  else use(**zip);
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "binance/endpoints.hpp"
#include "http/http_agent.hpp"
#include "support/coded_error.hpp"

namespace velmar::binance {

// Byte limits of the callers.
inline constexpr std::uint64_t kKlinesLimit = 2'097'152;
inline constexpr std::uint64_t kTickerLimit = 524'288;
inline constexpr std::uint64_t kArchiveLimit = 33'554'432;
inline constexpr std::uint64_t kChecksumLimit = 1'024;

// The body; nullopt when the server answered 404; or the error text (one short line, no code).
using GetResult = std::expected<std::optional<std::string>, std::string>;

inline constexpr std::string_view kRefusedText = "refused a request outside Binance's public data";
// The error text of the status with which the market-data API refuses a pair it does not list.
inline constexpr std::string_view kUnlistedStatus = "HTTP 400";

// The error text of a body longer than the caller's limit: "the response body is larger than
// request limit: {limit}".
[[nodiscard]] std::string over_limit_text(std::uint64_t limit);

// "network": "Could not reach Binance market data: {error}. Check the internet connection."
[[nodiscard]] support::CodedError network_error(std::string_view error);

class HttpGet {
 public:
  explicit HttpGet(Endpoints endpoints) : endpoints_(std::move(endpoints)) {}
  virtual ~HttpGet() = default;

  // The endpoints whose addresses the client builds; the guard of AgentGet allows only these.
  [[nodiscard]] const Endpoints& endpoints() const { return endpoints_; }
  // One GET of `url`, its body at most `limit` bytes. Safe to call from several threads at once.
  [[nodiscard]] virtual GetResult get(std::string_view url, std::uint64_t limit) const = 0;

 private:
  Endpoints endpoints_;
};

// Whether `url` begins with the archive root and "/", or with the klines or ticker URL and "?"
// (byte for byte, case-sensitive).
[[nodiscard]] bool is_allowed_url(const Endpoints& endpoints, std::string_view url);

// HttpGet on an agent that it holds by reference.
class AgentGet final : public HttpGet {
 public:
  AgentGet(const http::Agent& agent, Endpoints endpoints) : HttpGet(std::move(endpoints)), agent_(agent) {}
  [[nodiscard]] GetResult get(std::string_view url, std::uint64_t limit) const override;

 private:
  const http::Agent& agent_;
};

}  // namespace velmar::binance
