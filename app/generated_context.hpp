#pragma once
// The application context that is fixed when the program is built: identity, the one window,
// the page's content security policy, development and updater settings, the package information,
// the embedded page and the window icon. Built once, on the context thread.
//   auto context = generate_context(embedded_asset_table());
//   context->window.title;         // "VELMAR"
//   context->assets->find("/");    // the host document, under the policy
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/assets/asset_table.hpp"
#include "app/assets/content_security_policy.hpp"
#include "app/assets/embedded_assets.hpp"
#include "support/coded_error.hpp"

namespace velmar::app {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Sizes in logical pixels; inner sizes exclude the title bar and frame.
struct WindowConfig {
  std::string_view label;
  std::string_view title;
  std::string_view page;  // the asset path the window opens
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool centred = false;
  bool resizable = false;
  bool dark_theme = false;
  Rgba background;
  bool native_file_drop = false;  // files dropped on the view reach the page as document events only
  bool zoom_keys = false;
};

// Carried for a development build; the shipped program always serves the embedded page.
struct DevSettings {
  std::string_view dev_url;
  std::string_view dist_dir;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;  // base64 of a minisign public-key file
  std::string_view windows_install_mode;
};

struct PackageInfo {
  std::string_view name;
  std::string_view version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct GeneratedContext {
  std::string_view product_name;
  std::string_view version;
  SemanticVersion semantic_version;
  std::string_view identifier;
  WindowConfig window;
  ContentSecurityPolicy policy;
  DevSettings dev;
  UpdaterSettings updater;
  PackageInfo package;
  std::shared_ptr<const EmbeddedAssets> assets;
  std::optional<std::string> icon_png;  // none when the page carries no icon image
};

// Fails only on invalid built-in data: a malformed version, endpoint or public key.
[[nodiscard]] support::Result<GeneratedContext> generate_context(const AssetTable& assets);

// "MAJOR.MINOR.PATCH", digits only.
[[nodiscard]] support::Result<SemanticVersion> parse_semantic_version(std::string_view text);
// An HTTPS URL whose path ends in /latest.json, with no placeholder in it.
[[nodiscard]] support::Result<void> check_update_endpoint(std::string_view url);
// base64 of two lines: "untrusted comment: …" and the key line.
[[nodiscard]] support::Result<void> check_update_public_key(std::string_view base64);

}  // namespace velmar::app
