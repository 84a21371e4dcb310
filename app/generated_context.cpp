/*
 * Gathers the application's build settings, window, page policy and embedded assets into one
 * GeneratedContext. generate_context first parses the version and checks the update endpoint and
 * public key, each of which fails with the same error code and its own message. Only then does it
 * build the assets under the page policy and look up the window icon among them.
 */
#include "app/generated_context.hpp"

#include <sodium.h>

#include <charconv>

#include "app/app_paths.hpp"
#include "app/host/host.hpp"
#include "build_info.hpp"
#include "update_settings.hpp"

namespace velmar::app {
namespace {

constexpr std::string_view config_error = "invalid_config";
constexpr std::string_view icon_prefix = "/assets/velmar-icon-master-";

WindowConfig main_window() {
  return WindowConfig{
      .label = main_window_label,
      .title = "VELMAR",
      .page = host_document_path,
      .width = 1100,
      .height = 720,
      .min_width = 500,
      .min_height = 350,
      .centred = true,
      .resizable = true,
      .dark_theme = true,
      .background = Rgba{0, 0, 0, 255},
      .native_file_drop = false,
      .zoom_keys = false,
  };
}

// With no asset under the prefix the result is empty, and the context is still made, without an
// icon.
std::optional<std::string> window_icon(const EmbeddedAssets& assets) {
  auto path = assets.path_starting_with(icon_prefix);
  return path ? assets.file(*path) : std::nullopt;
}

}  // namespace

// Each pass reads one number from where the last one stopped, with a dot required before the
// second and third: 1.4.12 gives 1, 4 and 12. from_chars takes no leading space or sign here, and
// a number too large for unsigned is an error.
support::Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (unsigned* part : {&v.major, &v.minor, &v.patch}) {
    if (part != &v.major) {
      if (at == end || *at != '.') return support::fail(config_error, "The version is not MAJOR.MINOR.PATCH.");
      ++at;
    }
    auto [next, ec] = std::from_chars(at, end, *part);
    if (ec != std::errc() || next == at) return support::fail(config_error, "The version is not MAJOR.MINOR.PATCH.");
    at = next;
  }
  // Text left over is refused, as in 1.4.12-beta or 1.4.12.3.
  if (at != end) return support::fail(config_error, "The version is not MAJOR.MINOR.PATCH.");
  return v;
}

support::Result<void> check_update_endpoint(std::string_view url) {
  bool placeholder = url.find('{') != std::string_view::npos || url.find('}') != std::string_view::npos;
  if (!url.starts_with("https://") || !url.ends_with("/latest.json") || placeholder ||
      url.size() <= std::string_view("https:///latest.json").size())
    return support::fail(config_error, "The update endpoint must be an HTTPS URL whose path ends in /latest.json.");
  return {};
}

support::Result<void> check_update_public_key(std::string_view base64) {
  // Decoding base64 never yields more bytes than the text has, so this is room enough; length then
  // tells how many were written.
  std::string bytes(base64.size(), '\0');
  std::size_t length = 0;
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure. No characters are given to ignore, so a space or line break within the base64 is
  // refused.
  if (sodium_init() < 0 ||
      sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), base64.data(), base64.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return support::fail(config_error, "The update public key is not base64.");
  bytes.resize(length);
  auto newline = bytes.find('\n');
  // The second line must hold something, and its newline may be absent (find gives npos, larger
  // than any size) or be the last byte. In a 60-byte text the second newline may therefore stand
  // only at index 59; an earlier one would mean a third line.
  bool two_lines = newline != std::string::npos && bytes.starts_with("untrusted comment:") &&
                   bytes.size() > newline + 1 && bytes.find('\n', newline + 1) >= bytes.size() - 1;
  if (!two_lines) return support::fail(config_error, "The update public key is not a minisign public-key file.");
  return {};
}

support::Result<GeneratedContext> generate_context(const AssetTable& table) {
  VELMAR_TRY(SemanticVersion semantic, parse_semantic_version(build_info::version));
  VELMAR_CHECK(check_update_endpoint(update_settings::endpoint));
  VELMAR_CHECK(check_update_public_key(update_settings::public_key));
  auto policy = ContentSecurityPolicy::page_policy();
  // The policy is passed here before it is moved into the context below, and the icon is read
  // before the assets are moved.
  auto assets = std::make_shared<const EmbeddedAssets>(table, policy);
  auto icon = window_icon(*assets);
  return GeneratedContext{
      .product_name = "VELMAR",
      .version = build_info::version,
      .semantic_version = semantic,
      .identifier = app_identifier,
      .window = main_window(),
      .policy = std::move(policy),
      .dev = DevSettings{"http://localhost:5173/", "../dist"},
      .updater = UpdaterSettings{{std::string(update_settings::endpoint)}, std::string(update_settings::public_key),
                                 "quiet"},
      .package = PackageInfo{"VELMAR", build_info::version, "VELMAR", "A workbench for long-only trading strategies.",
                             "velmar"},
      .assets = std::move(assets),
      .icon_png = std::move(icon),
  };
}

}  // namespace velmar::app
