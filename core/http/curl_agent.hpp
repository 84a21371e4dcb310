#pragma once
// The HTTP agent on libcurl: https only (plain http only on the loopback test path), certificates
// and host names verified, no redirects, no proxy from the environment, no Accept-Encoding, the
// body cap enforced while it streams.
//   CurlAgent agent({.user_agent = "VELMAR/0.16.2"});                 // production
//   CurlAgent test_agent({.user_agent = "VELMAR/0.16.2", .plain_http = true});
#include <chrono>
#include <string>

#include "http/http_agent.hpp"

namespace velmar::http {

struct AgentSettings {
  std::string user_agent{};                    // empty: no User-Agent header
  std::chrono::milliseconds total_timeout{0};  // for requests that set none; zero: no limit
  bool plain_http = false;                     // the loopback test path
};

class CurlAgent final : public Agent {
 public:
  explicit CurlAgent(AgentSettings settings);

  // https, or http on the test path.
  [[nodiscard]] bool permits(std::string_view url) const override;
  [[nodiscard]] Outcome<long> get(const Request& request, const BodySink& sink) const override;

 private:
  AgentSettings settings_;
};

}  // namespace velmar::http
