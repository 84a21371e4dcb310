#pragma once
// Where a host finds the page's files. The embedded assets implement it; a host asks for each
// request path and serves what it gets, with the policy the asset carries.
//   if (auto asset = assets.find("/index.html")) serve(asset->content_type, asset->body);
#include <optional>
#include <string>
#include <string_view>

namespace velmar::app {

struct Asset {
  std::string content_type;
  std::string body;
  // The Content-Security-Policy to send with it; empty for none.
  std::string content_security_policy;
};

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The file for a request path ("/", "/assets/index.js"), with the source's own fallbacks.
  [[nodiscard]] virtual std::optional<Asset> find(std::string_view path) const = 0;
};

}  // namespace velmar::app
