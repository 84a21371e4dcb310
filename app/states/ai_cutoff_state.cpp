#include "app/states/ai_cutoff_state.hpp"

#include <filesystem>
#include <system_error>

#include "app/states/poisoned_lock.hpp"
#include "support/files.hpp"
#include "support/text.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;

// Far more than any setting takes; a larger file is not one this program wrote.
constexpr std::size_t max_file_bytes = 64 * 1024;

std::unexpected<std::error_code> read_failure(std::errc reason) { return std::unexpected(std::make_error_code(reason)); }

// The whole file, or why it could not be read; a link or a folder in its place is not followed.
runs::CutoffFileRead read_cutoff_file(const fs::path& path) {
  const auto folder = support::Folder::open_if_exists(path.parent_path(), "ai_cutoff");
  if (!folder) return read_failure(std::errc::invalid_argument);
  if (!*folder) return read_failure(std::errc::no_such_file_or_directory);
  auto read = (*folder)->read_bounded_if_exists(path.filename().string(), max_file_bytes);
  if (!read) return read_failure(std::errc::invalid_argument);
  if (!*read) return read_failure(std::errc::no_such_file_or_directory);
  if ((*read)->over_limit) return read_failure(std::errc::file_too_large);
  return std::move((*read)->bytes);
}

HeldCutoff load_setting(const FolderOrError& file) {
  if (!file) return std::unexpected("The AI data cutoff could not be located (" + file.error() + "), so AI runs are stopped.");
  auto setting = runs::read_cutoff_setting(read_cutoff_file(*file));
  if (!setting) return std::unexpected(std::move(setting).error().message);
  return std::move(*setting);
}

std::optional<std::string> trimmed_day(const std::optional<std::string>& cutoff) {
  if (!cutoff) return std::nullopt;
  const std::string_view day = support::trim_white_space(*cutoff);
  if (day.empty()) return std::nullopt;
  return std::string(day);
}

}  // namespace

std::unique_ptr<AiCutoffState> AiCutoffState::create(const AppHandle& app) {
  FolderOrError file = below(app.paths.data_dir, runs::kCutoffFileName);
  HeldCutoff setting = load_setting(file);
  return std::make_unique<AiCutoffState>(std::move(file), std::move(setting));
}

HeldCutoff AiCutoffState::get() {
  auto held = setting_.lock();
  if (held.poisoned()) return std::unexpected(std::string(poisoned_lock_text));
  return *held;
}

HeldCutoff AiCutoffState::set(const std::optional<std::string>& cutoff, bool required) {
  const runs::CutoffSetting setting{std::nullopt, trimmed_day(cutoff), required};
  if (auto checked = runs::check_cutoff_date(setting.cutoff); !checked) return std::unexpected(checked.error().message);
  if (!file) return std::unexpected(file.error());
  std::error_code ec;
  fs::create_directories(file->parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  // Through a temporary and a rename, so that a crash keeps the earlier setting whole.
  if (auto written = support::write_file_atomic(*file, setting.to_file_json(), "ai_cutoff"); !written) {
    return std::unexpected(written.error().message);
  }
  // Taken only after the write: a run starting meanwhile works under the earlier setting.
  auto held = setting_.lock();
  if (held.poisoned()) return std::unexpected(std::string(poisoned_lock_text));
  *held = setting;
  return setting;
}

}  // namespace velmar::app
