#pragma once
// Where the application keeps its data: the app-data folder, the user's Downloads and the
// per-user runtime folder of the single-instance lock, resolved from an injected environment.
//   auto paths = resolve_app_paths(process_environment());
//   paths.data_dir  // "$XDG_DATA_HOME/com.velmar.ide" or an error text
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::app {

inline constexpr std::string_view app_identifier = "com.velmar.ide";

// A folder, or the text of the reason it could not be found.
using FolderOrError = std::expected<std::filesystem::path, std::string>;

// Reads one environment variable; absent or empty values are nullopt.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
[[nodiscard]] Environment process_environment();

// `folder / name`, or the folder's error text passed through `error_text`.
[[nodiscard]] FolderOrError below(const FolderOrError& folder, std::string_view name,
                                  const std::function<std::string(const std::string&)>& error_text = {});

struct AppPaths {
  FolderOrError data_dir;
  FolderOrError downloads_dir;
};

// data_dir: $XDG_DATA_HOME (else ~/.local/share) + "com.velmar.ide";
// downloads_dir: $XDG_DOWNLOAD_DIR, else ~/Downloads. Relative XDG values are ignored.
[[nodiscard]] AppPaths resolve_app_paths(const Environment& env);

// $XDG_RUNTIME_DIR, else a folder of this user under /tmp; not created here.
[[nodiscard]] FolderOrError resolve_runtime_dir(const Environment& env);

}  // namespace velmar::app
