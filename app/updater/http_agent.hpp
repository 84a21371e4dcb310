#pragma once
// The HTTP client the updater talks through: one GET whose body is handed on piece by piece.
// Production uses CurlAgent; tests point it at a loopback fake.
//   HttpRequest req{.url = endpoint, .accept = "application/json", .total_timeout = 10s, .max_body = 1 << 20};
//   VELMAR_TRY(HttpBody body, get_body(agent, req));
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "support/coded_error.hpp"

namespace velmar::app::updater {

struct HttpRequest {
  std::string url;
  std::optional<std::string> accept{};
  // Zero means no limit of that kind.
  std::chrono::milliseconds total_timeout{0};    // the whole exchange
  std::chrono::milliseconds connect_timeout{0};  // until the connection stands
  std::chrono::milliseconds idle_timeout{0};     // no byte received for this long
  std::uint64_t max_body = 0;                    // bytes; a longer body fails while it streams
  std::stop_token stop{};                        // ends the exchange early
};

// One received piece of a 2xx body, with the Content-Length when it is an unsigned decimal number.
using BodySink = std::function<void(std::span<const std::uint8_t> piece, std::optional<std::uint64_t> content_length)>;

class HttpAgent {
 public:
  virtual ~HttpAgent() = default;
  // Whether `url` may be asked at all (its scheme).
  [[nodiscard]] virtual bool permits(std::string_view url) const = 0;
  // The status; the body reaches `sink` only for a 2xx status. No redirects are followed.
  [[nodiscard]] virtual support::Result<long> get(const HttpRequest& request, const BodySink& sink) const = 0;
};

struct HttpBody {
  long status = 0;
  std::vector<std::uint8_t> bytes;
};

// The status and the whole body.
[[nodiscard]] support::Result<HttpBody> get_body(const HttpAgent& agent, const HttpRequest& request);

}  // namespace velmar::app::updater
