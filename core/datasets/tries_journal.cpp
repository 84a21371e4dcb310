/*
 * Reads and appends a line-based JSON journal while holding a mutex that belongs to its root
 * folder. `hold` takes the mutex and keeps the lock in the returned object, so a read and an
 * append through the same object form one step for this process. Other processes are not kept out
 * by it. An append builds its whole line before it touches the disk, and a read skips what it
 * cannot parse.
 */
#include "datasets/tries_journal.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "datasets/storage_error.hpp"
#include "support/files.hpp"
#include "support/json_reader.hpp"
#include "support/text.hpp"

namespace velmar::datasets {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournal = "tries.jsonl";

// One mutex per journal file of this process, never released.
std::mutex& journal_mutex(const fs::path& root) {
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<std::mutex>> mutexes;
  std::error_code ignored;
  // Normalizing makes "data" and "./data" share one mutex.
  const std::string key = fs::absolute(root, ignored).lexically_normal().string();
  const std::lock_guard lock(guard);
  // `guard` covers just this lookup. The caller locks the returned mutex after `guard` is
  // released, so waiting for one journal does not block those of other roots.
  std::unique_ptr<std::mutex>& mutex = mutexes[key];
  if (!mutex) mutex = std::make_unique<std::mutex>();
  return *mutex;
}

// A missing root, runs/ or journal gives an empty optional; other failures stay errors.
Result<std::optional<std::string>> journal_text(const fs::path& root) {
  VELMAR_TRY(std::optional<support::Folder> folder, support::Folder::open_if_exists(root, kStorageCode));
  if (!folder) return std::optional<std::string>();
  VELMAR_TRY(std::optional<support::Folder> runs, folder->folder_if_exists("runs"));
  if (!runs) return std::optional<std::string>();
  return runs->read_if_exists(kJournal);
}

Result<void> append_line(const fs::path& root, std::string_view line) {
  VELMAR_TRY(support::Folder folder, support::Folder::create(root, kStorageCode));
  VELMAR_TRY(support::Folder runs, folder.make_folder("runs"));
  return runs.append_line(kJournal, line);
}

}  // namespace

// A thread that still holds this journal must not call this again for the same root, since
// std::mutex cannot be locked twice by one thread.
TriesJournal TriesJournal::hold(const fs::path& root) { return TriesJournal(root, std::unique_lock(journal_mutex(root))); }

Result<void> TriesJournal::append_try(const support::Json& record) const {
  auto bytes = support::json_to_vec(record);
  if (!bytes) return fail(storage_json_error(bytes.error()));
  if (bytes->find('\n') != std::string::npos) return fail(storage_error("A try must fit on one line."));
  bytes->push_back('\n');
  auto appended = append_line(root_, *bytes);
  if (!appended) return fail(std::move(appended).error().in_context("The try could not be added to the tries journal"));
  return {};
}

Result<std::vector<support::Json>> TriesJournal::read_tries() const {
  VELMAR_TRY(std::optional<std::string> text, journal_text(root_));
  std::vector<support::Json> values;
  if (!text) return values;
  for (std::size_t start = 0; start < text->size();) {
    // Without a final line feed `find` gives npos, which is cut to the text size, so the last line
    // is read too.
    const std::size_t end = std::min(text->find('\n', start), text->size());
    std::string_view line(text->data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (support::is_valid_utf8(line)) {
      if (auto value = support::parse_json(line)) values.push_back(std::move(*value));
    }
    start = end + 1;
  }
  return values;
}

}  // namespace velmar::datasets
