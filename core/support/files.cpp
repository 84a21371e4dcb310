#include "support/files.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/random.hpp"

namespace velmar::support {

namespace fs = std::filesystem;

CodedError os_error(std::string_view code, int errno_value) {
  return CodedError::make_owned(code, std::generic_category().message(errno_value));
}
CodedError os_error(std::string_view code, const std::error_code& ec) {
  return CodedError::make_owned(code, ec.message());
}

namespace {

// Written bytes sent on to the disk at once: a few megabytes, so that the disk works while the
// writer goes on, without a call for every small piece.
constexpr std::size_t kWritebackBytes = std::size_t{2} << 20;

// Errno-like values of the checks below, never set by the system.
constexpr int kNotRegular = -1;
constexpr int kNotAName = -2;

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

bool is_entry_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

int close_checked(Fd& f) {
  if (::close(f.release()) != 0 && errno != EINTR) return errno;
  return 0;
}

int write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

int write_sync_close(Fd& f, std::string_view bytes) {
  if (int e = write_all(f.fd, bytes); e != 0) return e;
  if (::fsync(f.fd) != 0) return errno;
  return close_checked(f);
}

// Reads until the end or until `want` bytes are there.
int read_up_to(int fd, std::size_t want, std::string& out) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0)
    out.reserve(std::min<std::size_t>(want, static_cast<std::size_t>(info.st_size) + 1));
  char buffer[1 << 16];
  while (out.size() < want) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, want - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return 0;
}

// The last byte of the open file, or none when it is empty.
std::optional<char> last_byte(int fd) {
  struct stat info {};
  char last = 0;
  if (::fstat(fd, &info) != 0 || info.st_size == 0 || ::pread(fd, &last, 1, info.st_size - 1) != 1) return std::nullopt;
  return last;
}

void remove_tree_at(int parent, const std::string& name, int depth) noexcept {
  if (::unlinkat(parent, name.c_str(), 0) == 0 || errno != EISDIR || depth > 64) {
    return;
  }
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (DIR* dir = ::fdopendir(fd)) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view n = entry->d_name;
      if (n != "." && n != "..") names.emplace_back(n);
    }
    for (const std::string& n : names) remove_tree_at(::dirfd(dir), n, depth + 1);
    ::closedir(dir);
  } else {
    ::close(fd);
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

CodedError Folder::error(int errno_value, std::string_view name) const {
  if (errno_value == ELOOP) return CodedError::make_owned(code_, std::string(name) + " is a symbolic link, which is not followed");
  if (errno_value == kNotRegular) return CodedError::make_owned(code_, std::string(name) + " is not a regular file");
  if (errno_value == kNotAName) return CodedError::make_owned(code_, "\"" + std::string(name) + "\" is not a file name");
  return os_error(code_, errno_value);
}

Result<std::optional<Folder>> Folder::open_if_exists(const fs::path& path, std::string_view code, PathEnd end) {
  const fs::path named = path.has_filename() ? path : path.parent_path();
  const fs::path last = named.filename();
  if (end == PathEnd::link_followed || last.empty() || last == "." || last == "..") {
    const int fd = ::open(named.empty() ? "." : named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return std::optional<Folder>();
      return fail(os_error(code, errno));
    }
    return std::optional<Folder>(Folder(fd, named, std::string(code)));
  }
  const fs::path parent = named.has_parent_path() ? named.parent_path() : fs::path(".");
  VELMAR_TRY(std::optional<Folder> above, open_if_exists(parent, code, PathEnd::link_followed));
  if (!above) return std::optional<Folder>();
  return above->folder_if_exists(last.native());
}

Result<Folder> Folder::open(const fs::path& path, std::string_view code, PathEnd end) {
  VELMAR_TRY(std::optional<Folder> folder, open_if_exists(path, code, end));
  if (!folder) return fail(os_error(code, ENOENT));
  return std::move(*folder);
}

Result<Folder> Folder::create(const fs::path& path, std::string_view code, PathEnd end) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return fail(os_error(code, ec));
  return open(path, code, end);
}

Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), code_(std::move(other.code_)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    code_ = std::move(other.code_);
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::optional<Folder>> Folder::folder_if_exists(std::string_view name) const {
  if (!is_entry_name(name)) return fail(error(kNotAName, name));
  const std::string entry(name);
  const int fd = ::openat(fd_, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (e == ENOENT) return std::optional<Folder>();
    // With O_DIRECTORY a link is refused as "not a directory"; say what it is.
    struct stat info {};
    if (e == ENOTDIR && ::fstatat(fd_, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) e = ELOOP;
    return fail(error(e, name));
  }
  return std::optional<Folder>(Folder(fd, path_ / entry, code_));
}

Result<std::optional<int>> Folder::open_file(std::string_view name, int flags, Access access) const {
  if (!is_entry_name(name)) return fail(error(kNotAName, name));
  const mode_t mode = access == Access::owner_only ? 0600 : 0644;
  // O_NONBLOCK: opening a planted pipe must not wait for a writer; regular files ignore it.
  Fd f{::openat(fd_, std::string(name).c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode)};
  if (f.fd < 0) {
    if (errno == ENOENT && !(flags & O_CREAT)) return std::optional<int>();
    return fail(error(errno, name));
  }
  struct stat info {};
  if (::fstat(f.fd, &info) != 0) return fail(error(errno, name));
  if (!S_ISREG(info.st_mode)) return fail(error(kNotRegular, name));
  return std::optional<int>(f.release());
}

Result<Folder> Folder::folder(std::string_view name) const {
  VELMAR_TRY(std::optional<Folder> found, folder_if_exists(name));
  if (!found) return fail(os_error(code_, ENOENT));
  return std::move(*found);
}

Result<Folder> Folder::make_folder(std::string_view name) const {
  if (!is_entry_name(name)) return fail(error(kNotAName, name));
  if (::mkdirat(fd_, std::string(name).c_str(), 0755) != 0 && errno != EEXIST) return fail(error(errno, name));
  return folder(name);
}

Result<Folder> Folder::make_new_folder(std::string_view name) const {
  if (!is_entry_name(name)) return fail(error(kNotAName, name));
  if (::mkdirat(fd_, std::string(name).c_str(), 0755) != 0) return fail(error(errno, name));
  return folder(name);
}

Result<std::vector<FolderEntry>> Folder::entries() const {
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return fail(error(errno, {}));
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    const int e = errno;
    ::close(copy);
    return fail(error(e, {}));
  }
  ::rewinddir(dir);
  std::vector<FolderEntry> out;
  int failure = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      failure = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(fd_, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
      type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : S_ISLNK(info.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    const EntryKind kind = type == DT_DIR   ? EntryKind::folder
                           : type == DT_REG ? EntryKind::file
                           : type == DT_LNK ? EntryKind::link
                                            : EntryKind::other;
    out.push_back({std::string(name), kind});
  }
  ::closedir(dir);
  if (failure != 0) return fail(error(failure, {}));
  return out;
}

Result<std::optional<BoundedRead>> Folder::read_bounded_if_exists(std::string_view name, std::size_t limit) const {
  VELMAR_TRY(std::optional<int> opened, open_file(name, O_RDONLY));
  if (!opened) return std::optional<BoundedRead>();
  const Fd f{*opened};
  BoundedRead out;
  const std::size_t want = limit == std::string::npos ? limit : limit + 1;
  if (int e = read_up_to(f.fd, want, out.bytes); e != 0) return fail(error(e, name));
  out.over_limit = out.bytes.size() > limit;
  return std::optional<BoundedRead>(std::move(out));
}

Result<BoundedRead> Folder::read_bounded(std::string_view name, std::size_t limit) const {
  VELMAR_TRY(std::optional<BoundedRead> read, read_bounded_if_exists(name, limit));
  if (!read) return fail(os_error(code_, ENOENT));
  return std::move(*read);
}

Result<std::optional<std::string>> Folder::read_if_exists(std::string_view name) const {
  VELMAR_TRY(std::optional<BoundedRead> read, read_bounded_if_exists(name, std::string::npos));
  if (!read) return std::optional<std::string>();
  return std::optional<std::string>(std::move(read->bytes));
}

Result<std::string> Folder::read(std::string_view name) const {
  VELMAR_TRY(BoundedRead read, read_bounded(name, std::string::npos));
  return std::move(read.bytes);
}

Result<NewFile> Folder::create_new(std::string_view name) const {
  VELMAR_TRY(std::optional<int> opened, open_file(name, O_WRONLY | O_CREAT | O_EXCL));
  return NewFile(*opened, code_);
}

Result<void> Folder::write_new(std::string_view name, std::string_view bytes) const {
  VELMAR_TRY(NewFile file, create_new(name));
  VELMAR_CHECK(file.write(bytes));
  return file.sync_and_close();
}

NewFile::NewFile(NewFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      written_(other.written_),
      writing_(other.writing_),
      code_(std::move(other.code_)) {}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    written_ = other.written_;
    writing_ = other.writing_;
    code_ = std::move(other.code_);
  }
  return *this;
}

NewFile::~NewFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<void> NewFile::write(std::string_view bytes) {
  if (fd_ < 0) return fail(os_error(code_, EBADF));
  // A large write goes in pieces, so that the disk starts on each while the next is copied.
  for (std::size_t at = 0; at < bytes.size(); at += kWritebackBytes) {
    const std::string_view piece = bytes.substr(at, kWritebackBytes);
    if (int e = write_all(fd_, piece); e != 0) return fail(os_error(code_, e));
    written_ += piece.size();
    if (written_ - writing_ >= kWritebackBytes) {
      // Only a start: the sync still waits for every byte. A system without it just syncs later.
      (void)::sync_file_range(fd_, static_cast<off_t>(writing_), static_cast<off_t>(written_ - writing_),
                              SYNC_FILE_RANGE_WRITE);
      writing_ = written_;
    }
  }
  return {};
}

Result<void> NewFile::sync_and_close() {
  if (fd_ < 0) return fail(os_error(code_, EBADF));
  Fd f{std::exchange(fd_, -1)};
  if (::fsync(f.fd) != 0) return fail(os_error(code_, errno));
  if (int e = close_checked(f); e != 0) return fail(os_error(code_, e));
  return {};
}

Result<void> Folder::replace(std::string_view name, std::string_view bytes, std::string_view temporary,
                             Access access) const {
  if (!is_entry_name(name)) return fail(error(kNotAName, name));
  VELMAR_CHECK(remove(temporary));
  const std::string temp(temporary);
  VELMAR_TRY(std::optional<int> opened, open_file(temporary, O_WRONLY | O_CREAT | O_EXCL, access));
  Fd f{*opened};
  if (int e = write_sync_close(f, bytes); e != 0) {
    ::unlinkat(fd_, temp.c_str(), 0);
    return fail(error(e, temporary));
  }
  if (::renameat(fd_, temp.c_str(), fd_, std::string(name).c_str()) != 0) {
    const int e = errno;
    ::unlinkat(fd_, temp.c_str(), 0);
    return fail(error(e, name));
  }
  return {};
}

Result<void> Folder::append_line(std::string_view name, std::string_view line) const {
  VELMAR_TRY(std::optional<int> opened, open_file(name, O_RDWR | O_CREAT | O_APPEND));
  Fd f{*opened};
  const std::optional<char> last = last_byte(f.fd);
  const bool unfinished = last && *last != '\n';
  if (int e = write_all(f.fd, unfinished ? "\n" + std::string(line) : std::string(line)); e != 0) return fail(error(e, name));
  if (int e = close_checked(f); e != 0) return fail(error(e, name));
  return {};
}

Result<void> Folder::rename_no_replace(std::string_view from, std::string_view to) const {
  if (!is_entry_name(from)) return fail(error(kNotAName, from));
  if (!is_entry_name(to)) return fail(error(kNotAName, to));
  if (::syscall(SYS_renameat2, fd_, std::string(from).c_str(), fd_, std::string(to).c_str(), RENAME_NOREPLACE) != 0)
    return fail(error(errno, to));
  return {};
}

Result<void> Folder::link_no_replace(std::string_view from, std::string_view to) const {
  if (!is_entry_name(from)) return fail(error(kNotAName, from));
  if (!is_entry_name(to)) return fail(error(kNotAName, to));
  if (::linkat(fd_, std::string(from).c_str(), fd_, std::string(to).c_str(), 0) != 0) return fail(error(errno, to));
  return {};
}

Result<bool> Folder::remove(std::string_view name) const {
  if (!is_entry_name(name)) return fail(error(kNotAName, name));
  if (::unlinkat(fd_, std::string(name).c_str(), 0) == 0) return true;
  if (errno == ENOENT) return false;
  return fail(error(errno, name));
}

void Folder::remove_tree(std::string_view name) const noexcept {
  if (!is_entry_name(name)) return;
  try {
    remove_tree_at(fd_, std::string(name), 0);
  } catch (...) {
    // Nothing to report: the caller ignores a failed removal.
  }
}

Result<std::string> read_file(const fs::path& path, std::string_view code) {
  VELMAR_TRY(Folder folder, Folder::open(path.parent_path(), code, Folder::PathEnd::link_followed));
  return folder.read(path.filename().native());
}

Result<void> write_file_atomic(const fs::path& path, std::string_view bytes, std::string_view code,
                               std::optional<std::string> temp_name) {
  VELMAR_TRY(Folder folder, Folder::open(path.parent_path(), code, Folder::PathEnd::link_followed));
  const std::string name = path.filename().native();
  return folder.replace(name, bytes, temp_name ? *temp_name : "." + name + "." + uuid_v4() + ".tmp");
}

}  // namespace velmar::support
