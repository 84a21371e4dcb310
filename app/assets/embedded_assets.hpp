#pragma once
// The embedded page as an AssetSource, with the serving rule both hosts share: one trailing "/"
// removed, then the path, the path + ".html", the path + "/index.html", and else the host
// document; files are decompressed; an HTML document gets fresh nonces in place of its nonce
// placeholders and is sent with the policy that names them.
//   EmbeddedAssets assets(embedded_asset_table(), ContentSecurityPolicy::page_policy());
//   auto page = assets.find("/");  // index.html, style nonce filled in, policy in content_security_policy
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/assets/asset_table.hpp"
#include "app/assets/content_security_policy.hpp"
#include "app/host/asset_source.hpp"

namespace velmar::app {

inline constexpr std::string_view style_nonce_placeholder = "__VELMAR_STYLE_NONCE__";
inline constexpr std::string_view script_nonce_placeholder = "__VELMAR_SCRIPT_NONCE__";
inline constexpr std::string_view host_document_path = "/index.html";

// A fresh nonce for each HTML document served.
using NonceSource = std::function<std::string()>;
// 16 random bytes in base64.
[[nodiscard]] std::string random_nonce();

class EmbeddedAssets final : public AssetSource {
 public:
  EmbeddedAssets(const AssetTable& table, ContentSecurityPolicy policy, NonceSource nonce = random_nonce)
      : table_(table), policy_(std::move(policy)), nonce_(std::move(nonce)) {}

  [[nodiscard]] std::optional<Asset> find(std::string_view path) const override;
  // The stored file at exactly `path`, decompressed, with no fallback and no nonces.
  [[nodiscard]] std::optional<std::string> file(std::string_view path) const;
  // The first stored path that starts with `prefix`.
  [[nodiscard]] std::optional<std::string_view> path_starting_with(std::string_view prefix) const;

 private:
  [[nodiscard]] const EmbeddedFile* lookup(std::string_view path) const;
  [[nodiscard]] const EmbeddedFile* resolve(std::string_view request_path) const;
  // Fills the nonce placeholders and writes the document's policy.
  void secure_document(const EmbeddedFile& file, Asset& asset) const;

  AssetTable table_;
  ContentSecurityPolicy policy_;
  NonceSource nonce_;
};

}  // namespace velmar::app
