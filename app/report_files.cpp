/*
 * Names, writes, tidies and checks the files of the reports folder. A requested name is cleaned
 * into one plain file name, and the report is then written through a uniquely named temporary.
 * Exports may overlap, so a set of the temporaries in progress, guarded by one mutex, tells a live
 * temporary from one that a crash left behind. Paths to be shown are resolved first and compared
 * with the folder afterwards.
 */
#include "app/report_files.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>

#include "support/files.hpp"
#include "support/random.hpp"
#include "support/text.hpp"

namespace velmar::app {

namespace fs = std::filesystem;

namespace {

// Accepts ASCII only, which lets sanitize_file_name_chars narrow a kept character to char without
// loss.
bool kept_as_is(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
         c == '.' || c == '_';
}

std::string_view trim_dots_and_spaces(std::string_view s) {
  const auto edge = [](char c) { return c == '.' || c == ' '; };
  while (!s.empty() && edge(s.front())) s.remove_prefix(1);
  while (!s.empty() && edge(s.back())) s.remove_suffix(1);
  return s;
}

// The temporary ".<name>.<uuid>.tmp" of an export: what a crash during an export leaves behind.
bool is_export_temporary(std::string_view name) {
  constexpr std::size_t uuid_length = 36;
  constexpr std::string_view suffix = ".tmp";
  // The shortest match has 43 characters: a dot, one character of a name, a dot, 36 of UUID and 4
  // of suffix. The length test also keeps the subtractions below from wrapping around.
  if (!name.starts_with('.') || !name.ends_with(suffix) || name.size() < 1 + 1 + 1 + uuid_length + suffix.size())
    return false;
  const std::string_view rest = name.substr(0, name.size() - suffix.size());
  const std::string_view uuid = rest.substr(rest.size() - uuid_length);
  return rest[rest.size() - uuid_length - 1] == '.' && support::is_lowercase_uuid(uuid);
}

// Exports of this process run side by side; the temporaries of those in progress are registered
// under this mutex, and a removal of leftovers holds it too.
std::mutex& exports_mutex() {
  static std::mutex mutex;
  return mutex;
}
// Read and changed only with exports_mutex() held.
std::set<std::string>& temporaries_in_progress() {
  static std::set<std::string> names;
  return names;
}

void remove_leftovers_locked(const support::Folder& reports) {
  auto entries = reports.entries();
  if (!entries) return;
  for (const support::FolderEntry& entry : *entries) {
    // The kind is tested as well as the name, so a folder or a link with a matching name stays.
    if (entry.kind == support::EntryKind::file && is_export_temporary(entry.name) &&
        !temporaries_in_progress().contains(entry.name))
      (void)reports.remove(entry.name);
  }
}

// Removes the leftovers of earlier exports and registers this export's temporary while it lives.
class ExportInProgress {
 public:
  ExportInProgress(const support::Folder& reports, std::string temporary) : temporary_(std::move(temporary)) {
    // Cleaning and registering share one lock, and the name is registered before the file is
    // created. Otherwise another export's cleaning could delete this temporary while it is being
    // written.
    const std::lock_guard lock(exports_mutex());
    remove_leftovers_locked(reports);
    temporaries_in_progress().insert(temporary_);
  }
  ExportInProgress(const ExportInProgress&) = delete;
  ExportInProgress& operator=(const ExportInProgress&) = delete;
  ~ExportInProgress() {
    const std::lock_guard lock(exports_mutex());
    temporaries_in_progress().erase(temporary_);
  }

 private:
  std::string temporary_;
};

}  // namespace

FolderOrError reports_folder(const AppPaths& paths) { return below(paths.downloads_dir, reports_folder_name); }

std::string sanitize_file_name_chars(std::string_view chars, std::size_t count) {
  const std::string valid = support::sanitize_utf8(chars);
  std::string out;
  // decode_utf8_at moves i past the whole character, while taken counts characters, not bytes.
  // With a count of 3, "été!" gives "-t-".
  for (std::size_t i = 0, taken = 0; i < valid.size() && taken < count; ++taken) {
    const char32_t c = support::decode_utf8_at(valid, i);
    out.push_back(kept_as_is(c) ? static_cast<char>(c) : '-');
  }
  return out;
}

std::expected<std::string, std::string> export_file_name(std::string_view requested, std::string_view extension) {
  const std::string valid = support::sanitize_utf8(requested);
  std::string_view name = support::trim_white_space(valid);
  // The comparison is case-sensitive and repeated: "q1.html.html" becomes "q1", but "q1.HTML"
  // keeps its ending.
  const std::string suffix = "." + std::string(extension);
  while (name.ends_with(suffix)) name.remove_suffix(suffix.size());
  // The cut comes before the trimming, so dots and spaces that the cut leaves at the end go too.
  // The suffix is added last and is not counted in the 120 characters.
  const std::string cleaned = sanitize_file_name_chars(name, max_export_name_chars);
  const std::string_view stem = trim_dots_and_spaces(cleaned);
  if (stem.empty()) return std::unexpected<std::string>("The export needs a file name.");
  return std::string(stem) + suffix;
}

std::expected<fs::path, std::string> export_report(const fs::path& folder, std::string_view file_name,
                                                   std::string_view html) {
  auto reports = support::Folder::create(folder, "report_export", support::Folder::PathEnd::link_followed);
  if (!reports) return std::unexpected("The reports folder could not be created: " + reports.error().message);
  const std::string temporary = "." + std::string(file_name) + "." + support::uuid_v4() + ".tmp";
  // The inner scope ends the registration as soon as replace returns, whether it succeeded or not.
  auto written = [&] {
    const ExportInProgress exporting(*reports, temporary);
    return reports->replace(file_name, html, temporary);
  }();
  if (!written)
    return std::unexpected(std::string(file_name) + " could not be written to the reports folder: " + written.error().message);
  return folder / file_name;
}

void remove_export_leftovers(const fs::path& folder) {
  auto reports = support::Folder::open_if_exists(folder, "report_export", support::Folder::PathEnd::link_followed);
  // Two cases end here: the folder could not be opened, or it does not exist.
  if (!reports || !*reports) return;
  const std::lock_guard lock(exports_mutex());
  remove_leftovers_locked(**reports);
}

std::expected<fs::path, std::string> exported_file(const fs::path& folder, std::string_view path) {
  // System calls read a path only up to its first NUL, so the path checked could differ from the
  // one given.
  if (path.find('\0') != std::string_view::npos) return std::unexpected<std::string>("Only exported reports can be shown.");
  std::error_code ec;
  // Links and ".." are resolved before the comparison, so a link inside the folder is judged by
  // where it points. A missing file fails here.
  const fs::path item = fs::canonical(fs::path(path), ec);
  if (ec) return std::unexpected("Could not find the file to show: " + ec.message());
  const fs::path base = fs::canonical(folder, ec);
  if (ec) return std::unexpected("Could not find the reports folder: " + ec.message());
  // The item lies inside when every component of the base was matched. Comparing components keeps
  // "VELMAR reports old" from passing as "VELMAR reports".
  const auto [base_end, item_end] = std::mismatch(base.begin(), base.end(), item.begin(), item.end());
  if (base_end != base.end()) return std::unexpected<std::string>("Only exported reports can be shown.");
  return item;
}

}  // namespace velmar::app
