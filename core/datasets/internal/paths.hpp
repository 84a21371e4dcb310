#pragma once
// Small file-system questions of the stores.
#include <filesystem>
#include <system_error>

namespace velmar::datasets::internal {

// True when something (a link included, not followed) has that name.
[[nodiscard]] inline bool exists_no_follow(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace velmar::datasets::internal
