/*
 * Resolves the application's folders from variables read through an injected lookup. A value
 * counts only when it is an absolute path; otherwise the data and Downloads folders fall back to a
 * place below HOME, or become an error text when HOME is unusable too. No folder is created or
 * checked on disk here.
 */
#include "app/app_paths.hpp"

#include <unistd.h>

#include <cstdlib>

namespace velmar::app {
namespace {

std::optional<std::filesystem::path> absolute_var(const Environment& env, std::string_view name) {
  auto value = env(name);
  if (!value || !std::filesystem::path(*value).is_absolute()) return std::nullopt;
  return std::filesystem::path(*value);
}

FolderOrError below_home(const Environment& env, std::string_view what, const std::filesystem::path& rest) {
  auto home = absolute_var(env, "HOME");
  if (!home) return std::unexpected("the home folder is not known (HOME is not set), so the " + std::string(what) +
                                    " cannot be located");
  return *home / rest;
}

}  // namespace

FolderOrError below(const FolderOrError& folder, std::string_view name,
                    const std::function<std::string(const std::string&)>& error_text) {
  if (folder) return *folder / name;
  return std::unexpected(error_text ? error_text(folder.error()) : folder.error());
}

Environment process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // The name is copied into a std::string because getenv needs a terminating null, which a
    // string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

AppPaths resolve_app_paths(const Environment& env) {
  auto data_home = absolute_var(env, "XDG_DATA_HOME");
  FolderOrError data_dir = data_home ? FolderOrError(*data_home) : below_home(env, "application data folder", ".local/share");
  // Both bases get the identifier, so XDG_DATA_HOME=/d gives /d/com.velmar.ide; an error text
  // passes through untouched.
  if (data_dir) *data_dir /= app_identifier;
  auto downloads = absolute_var(env, "XDG_DOWNLOAD_DIR");
  return AppPaths{std::move(data_dir), downloads ? FolderOrError(*downloads) : below_home(env, "Downloads folder", "Downloads")};
}

FolderOrError resolve_runtime_dir(const Environment& env) {
  if (auto dir = absolute_var(env, "XDG_RUNTIME_DIR")) return *dir;
  // /tmp is shared, so the user id separates the users: id 1000 gets /tmp/velmar-runtime-1000.
  return std::filesystem::path("/tmp") / ("velmar-runtime-" + std::to_string(::getuid()));
}

}  // namespace velmar::app
