#pragma once
// The update manifest that the service answers, and the package chosen for this platform.
//   VELMAR_TRY(UpdateManifest m, read_manifest(json));
//   VELMAR_TRY(PackageEntry p, choose_package(m, Platform{"windows", "x86_64", "nsis"}));
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/updater/version.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::app::updater {

struct PackageEntry {
  std::string url;        // absolute
  std::string signature;  // minisign signature file, base64
};

struct UpdateManifest {
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339
  // Present when the manifest has `platforms`; otherwise `package` holds the top-level entry.
  std::optional<std::map<std::string, PackageEntry>> platforms;
  std::optional<PackageEntry> package;
};

// `version` (or `name`, not both), `notes`, `pub_date`, and `platforms` or the top-level `url`
// and `signature`. Other keys are ignored.
[[nodiscard]] support::Result<UpdateManifest> read_manifest(const support::Json& value);

// The platform whose package a check looks for; the installer kind is the packaged build's.
struct Platform {
  std::string os;
  std::string arch;
  std::optional<std::string> installer_kind;
};

// "os-arch-kind" then "os-arch"; "os-arch" alone without an installer kind.
[[nodiscard]] std::vector<std::string> platform_keys(const Platform& platform);

// The first platform key present in `platforms`, or the top-level entry.
[[nodiscard]] support::Result<PackageEntry> choose_package(const UpdateManifest& manifest, const Platform& platform);

}  // namespace velmar::app::updater
