/*
 * Turns the service's JSON into an UpdateManifest and picks the package for a platform.
 * read_manifest checks the whole document first, so choose_package only has to look up keys. The
 * small readers return the first broken rule as an error, which passes up unchanged under one
 * error code.
 */
#include "app/updater/manifest.hpp"

#include "app/updater/rfc3339.hpp"

namespace velmar::app::updater {
namespace {

using support::Json;
using support::Result;

constexpr std::string_view manifest_code = "update_manifest";

std::unexpected<support::CodedError> refuse(std::string message) {
  return std::unexpected(support::CodedError::make_owned(manifest_code, std::move(message)));
}

// The value under `key` when present and not null.
const Json* present(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A missing key and a null value both give nullopt; a value of another type is an error, not an
// absence.
Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  const Json* v = present(object, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) return refuse("`" + std::string(key) + "` must be a text.");
  return v->get<std::string>();
}

// `where` names the object in the message, so a fault in one platform entry can be found.
Result<std::string> required_text(const Json& object, const char* key, std::string_view where) {
  VELMAR_TRY(auto text, optional_text(object, key));
  if (!text) return refuse(std::string(where) + " has no `" + key + "`.");
  return std::move(*text);
}

bool is_absolute_url(std::string_view url) {
  std::size_t colon = url.find("://");
  if (colon == 0 || colon == std::string_view::npos || colon + 3 >= url.size()) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    // A scheme starts with a letter; digits, plus, minus and dot may come only after it.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

Result<PackageEntry> read_entry(const Json& object, std::string_view where) {
  if (!object.is_object()) return refuse(std::string(where) + " must be an object.");
  VELMAR_TRY(std::string url, required_text(object, "url", where));
  VELMAR_TRY(std::string signature, required_text(object, "signature", where));
  if (!is_absolute_url(url)) return refuse(std::string(where) + " has a `url` that is not an absolute URL.");
  return PackageEntry{std::move(url), std::move(signature)};
}

Result<Version> read_version(const Json& manifest) {
  // contains also counts a null value, so `version` beside a null `name` is refused, unlike the
  // optional fields.
  const bool has_version = manifest.contains("version"), has_name = manifest.contains("name");
  if (has_version && has_name) return refuse("The manifest has both `version` and `name`.");
  // Indexing a const Json needs the key to exist, which the two flags ensure.
  const Json* v = has_version ? &manifest["version"] : has_name ? &manifest["name"] : nullptr;
  if (v == nullptr || !v->is_string()) return refuse("The manifest has no `version` text.");
  return parse_version(v->get_ref<const std::string&>());
}

}  // namespace

Result<UpdateManifest> read_manifest(const Json& value) {
  if (!value.is_object()) return refuse("The manifest must be an object.");
  UpdateManifest manifest;
  VELMAR_TRY(manifest.version, read_version(value));
  VELMAR_TRY(manifest.notes, optional_text(value, "notes"));
  VELMAR_TRY(manifest.pub_date, optional_text(value, "pub_date"));
  if (manifest.pub_date && !is_rfc3339_date_time(*manifest.pub_date))
    return refuse("`pub_date` is not an RFC 3339 date-time.");
  if (const Json* platforms = present(value, "platforms")) {
    if (!platforms->is_object()) return refuse("`platforms` must be an object.");
    // The map is set even when `platforms` is empty, so choose_package then reports no package
    // instead of using the top-level entry.
    auto& entries = manifest.platforms.emplace();
    // Entries for other platforms are read too, so one broken entry refuses the whole manifest.
    for (const auto& [key, entry] : platforms->items()) {
      VELMAR_TRY(PackageEntry read, read_entry(entry, "The platform entry `" + key + "`"));
      entries.emplace(key, std::move(read));
    }
  } else {
    VELMAR_TRY(manifest.package, read_entry(value, "The manifest"));
  }
  return manifest;
}

// The order matters: choose_package takes the first match and names the last key, the bare one, in
// its error.
std::vector<std::string> platform_keys(const Platform& platform) {
  std::string base = platform.os + "-" + platform.arch;
  if (!platform.installer_kind) return {base};
  return {base + "-" + *platform.installer_kind, base};
}

Result<PackageEntry> choose_package(const UpdateManifest& manifest, const Platform& platform) {
  // Relies on read_manifest having set `package` whenever `platforms` is absent; a manifest built
  // by hand must do the same.
  if (!manifest.platforms) return *manifest.package;
  for (const std::string& key : platform_keys(platform))
    if (auto it = manifest.platforms->find(key); it != manifest.platforms->end()) return it->second;
  return refuse("The manifest has no package for " + platform_keys(platform).back() + ".");
}

}  // namespace velmar::app::updater
