#pragma once
// The HTTP client of the core: one GET whose body is handed on piece by piece. Every status reaches
// the caller; a failure is a Failure whose kind the caller words in its own terms.
//   auto agent = http_agent("VELMAR/0.16.2");          // https only, 60 s for each whole request
//   Request req{.url = url, .max_body = 1024};
//   auto got = get_body(*agent, req);                  // Outcome<Response>: status, headers, bytes
//   if (!got) use(got.error().text);                   // the client's description of the failure
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::http {

// One header line: its name as received and its value without the blanks around it.
struct Header {
  std::string name;
  std::string value;
  friend bool operator==(const Header&, const Header&) = default;
};
using Headers = std::vector<Header>;

// The value of the first header named `name` (compared without regard to case), if any.
[[nodiscard]] std::optional<std::string_view> header_value(const Headers& headers, std::string_view name);

// The headers of the final response, handed over once before its body.
using HeadersSink = std::function<void(const Headers& headers)>;

struct Request {
  std::string url;
  std::optional<std::string> accept{};
  Headers headers{};  // sent after the agent's own, as given
  // Zero means the agent's own setting (total) or no limit of that kind (connect, idle).
  std::chrono::milliseconds total_timeout{0};    // the whole exchange
  std::chrono::milliseconds connect_timeout{0};  // until the connection stands
  std::chrono::milliseconds idle_timeout{0};     // no byte received for this long
  std::optional<std::uint64_t> max_body{};       // bytes; a longer body fails while it streams
  // Zero: the body of any 2xx status is delivered; otherwise only the body of this status, and
  // every other status is answered without reading its body.
  long body_status = 0;
  std::stop_token stop{};  // ends the exchange early
  HeadersSink on_headers{};  // none: the response's headers are not handed on
};

enum class FailureKind {
  refused,    // the agent does not ask addresses of this kind (its scheme); nothing was sent
  transport,  // name resolution, connection, TLS, timeout, reading: the client's description
  too_large,  // the body passed max_body
  idle,       // no byte arrived for idle_timeout
  stopped,    // the request's stop token fired
  sink,       // the body sink threw; its description
};

struct Failure {
  FailureKind kind;
  std::string text;  // one short line
};

template <class T>
using Outcome = std::expected<T, Failure>;

// One received piece of a body, with the Content-Length when it is an unsigned decimal number.
using BodySink = std::function<void(std::span<const std::uint8_t> piece, std::optional<std::uint64_t> content_length)>;

class Agent {
 public:
  virtual ~Agent() = default;
  // Whether `url` may be asked at all (its scheme).
  [[nodiscard]] virtual bool permits(std::string_view url) const = 0;
  // The status; a wanted body reaches `sink` (see Request::body_status). No redirects are followed.
  // Safe to call from several threads at once.
  [[nodiscard]] virtual Outcome<long> get(const Request& request, const BodySink& sink) const = 0;
};

struct Response {
  long status = 0;
  std::vector<std::uint8_t> bytes;
  Headers headers;
};

// The status, the headers and the whole body.
[[nodiscard]] Outcome<Response> get_body(const Agent& agent, const Request& request);

// The parts of an absolute URL that callers check; none when it does not parse.
struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // without port or user; an IPv6 address in brackets
  std::string path;    // "/" at the least
  bool has_query = false;
};
[[nodiscard]] std::optional<UrlParts> parse_url(std::string_view url);

// The agent of the market data and World data clients: https only, certificates verified, no
// redirects, no proxy, no Accept-Encoding, 60 s for each whole request, the given User-Agent (none
// when empty).
[[nodiscard]] std::unique_ptr<Agent> http_agent(std::string_view user_agent);
// The same agent that also asks plain http addresses: only for loopback fakes in tests.
struct AllowPlainHttp {};
inline constexpr AllowPlainHttp allow_plain_http{};
[[nodiscard]] std::unique_ptr<Agent> http_agent(std::string_view user_agent, AllowPlainHttp);

}  // namespace velmar::http
