#pragma once
// Semantic versions as the update service writes them, and their order.
//   auto v = parse_version("v0.16.3");        // 0.16.3
//   bool newer = compare_versions(*v, running) > 0;
//   v->text();                                // "0.16.3"
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/coded_error.hpp"

namespace velmar::app::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers
  std::vector<std::string> build;  // build metadata identifiers

  // MAJOR.MINOR.PATCH, then "-pre" and "+build" when present.
  [[nodiscard]] std::string text() const;
};

// Leading "v" characters are skipped; the rest must be a semantic version.
[[nodiscard]] support::Result<Version> parse_version(std::string_view text);

// Numbers first, then a release above its pre-releases, then pre-release identifiers; build
// metadata decides only when all else is equal, and a version without it ranks below one with it.
[[nodiscard]] std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace velmar::app::updater
