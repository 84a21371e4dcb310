#pragma once
// The HTTP agent on libcurl: https only (plain http only on the loopback test path), certificates
// and host names verified, no redirects, no proxy from the environment, no Accept-Encoding, the
// body cap enforced while it streams, User-Agent "VELMAR/<version>".
//   CurlAgent agent;                          // production
//   CurlAgent test_agent{CurlAgent::allow_plain_http};
#include "app/updater/http_agent.hpp"

namespace velmar::app::updater {

class CurlAgent final : public HttpAgent {
 public:
  struct AllowPlainHttp {};
  static constexpr AllowPlainHttp allow_plain_http{};

  CurlAgent();
  // For tests against loopback fakes.
  explicit CurlAgent(AllowPlainHttp);

  // https, or http on the test path.
  [[nodiscard]] bool permits(std::string_view url) const override;
  [[nodiscard]] support::Result<long> get(const HttpRequest& request, const BodySink& sink) const override;

 private:
  bool plain_http_ = false;
};

}  // namespace velmar::app::updater
