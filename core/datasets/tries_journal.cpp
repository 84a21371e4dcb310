#include "datasets/tries_journal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "datasets/storage_error.hpp"
#include "support/files.hpp"
#include "support/json_reader.hpp"
#include "support/text.hpp"

namespace velmar::datasets {

namespace fs = std::filesystem;

namespace {

// Appends of this process, so that two runs finishing together write whole lines one after the other.
std::mutex& journal_mutex() {
  static std::mutex mutex;
  return mutex;
}

fs::path journal_path(const fs::path& root) { return root / "runs" / "tries.jsonl"; }

// True when the journal exists, is not empty and its last byte is not a line feed. A journal that
// cannot be read counts as ended.
bool lacks_final_line_feed(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  char last = '\n';
  if (::fstat(fd, &info) == 0 && info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) != 1) last = '\n';
  ::close(fd);
  return last != '\n';
}

}  // namespace

Result<void> append_try(const fs::path& root, const support::Json& record) {
  std::error_code ec;
  fs::create_directories(root / "runs", ec);
  if (ec) return fail(storage_io_error(ec));
  auto bytes = support::json_to_vec(record);
  if (!bytes) return fail(storage_json_error(bytes.error()));
  if (bytes->find('\n') != std::string::npos) return fail(storage_error("A try must fit on one line."));
  bytes->push_back('\n');

  const fs::path path = journal_path(root);
  const std::lock_guard lock(journal_mutex());
  if (lacks_final_line_feed(path)) bytes->insert(bytes->begin(), '\n');
  return support::append_to_file(path, *bytes, kStorageCode);
}

Result<std::vector<support::Json>> read_tries(const fs::path& root) {
  const fs::path path = journal_path(root);
  std::error_code ec;
  if (!fs::exists(fs::status(path, ec)) || ec) return std::vector<support::Json>{};
  VELMAR_TRY(std::string text, support::read_file(path, kStorageCode));
  std::vector<support::Json> values;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line(text.data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (support::is_valid_utf8(line)) {
      if (auto value = support::parse_json(line)) values.push_back(std::move(*value));
    }
    start = end + 1;
  }
  return values;
}

}  // namespace velmar::datasets
