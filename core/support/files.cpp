#include "support/files.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmar::support {

namespace fs = std::filesystem;

CodedError os_error(std::string_view code, int errno_value) {
  return CodedError::make_owned(code, std::generic_category().message(errno_value));
}
CodedError os_error(std::string_view code, const std::error_code& ec) {
  return CodedError::make_owned(code, ec.message());
}

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

Result<void> write_all(int fd, std::string_view bytes, std::string_view code) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error(code, errno));
    }
    if (n == 0) return fail(os_error(code, EIO));
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> close_checked(Fd& f, std::string_view code) {
  int fd = f.release();
  if (::close(fd) != 0 && errno != EINTR) return fail(os_error(code, errno));
  return {};
}

Result<void> write_and_sync(const fs::path& path, std::string_view bytes, std::string_view code, int flags) {
  Fd f{::open(path.c_str(), flags, 0644)};
  if (f.fd < 0) return fail(os_error(code, errno));
  VELMAR_CHECK(write_all(f.fd, bytes, code));
  if (::fsync(f.fd) != 0) return fail(os_error(code, errno));
  return close_checked(f, code);
}

}  // namespace

Result<void> write_new_file(const fs::path& path, std::string_view bytes, std::string_view code) {
  return write_and_sync(path, bytes, code, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
}

Result<void> write_file_atomic(const fs::path& path, std::string_view bytes, std::string_view code,
                               std::optional<fs::path> temp_path) {
  fs::path tmp = temp_path ? *temp_path : fs::path(path.string() + ".tmp");
  auto written = write_and_sync(tmp, bytes, code, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (!written) {
    ::unlink(tmp.c_str());
    return written;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return fail(os_error(code, e));
  }
  return {};
}

Result<void> rename_no_replace(const fs::path& from, const fs::path& to, std::string_view code) {
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    return fail(os_error(code, errno));
  return {};
}

Result<void> hard_link_no_replace(const fs::path& from, const fs::path& to, std::string_view code) {
  if (::link(from.c_str(), to.c_str()) != 0) return fail(os_error(code, errno));
  return {};
}

Result<BoundedRead> read_file_bounded(const fs::path& path, std::size_t limit, std::string_view code) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return fail(os_error(code, errno));
  BoundedRead out;
  const std::size_t want = limit + 1;
  out.bytes.resize(std::min<std::size_t>(want, 1 << 16));
  std::size_t have = 0;
  while (have < want) {
    if (have == out.bytes.size()) out.bytes.resize(std::min(want, out.bytes.size() * 2));
    ssize_t n = ::read(f.fd, out.bytes.data() + have, out.bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error(code, errno));
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  out.bytes.resize(have);
  out.over_limit = have > limit;
  return out;
}

Result<std::string> read_file(const fs::path& path, std::string_view code) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return fail(os_error(code, errno));
  std::string out;
  struct stat st {};
  if (::fstat(f.fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size) + 1);
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error(code, errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

Result<void> append_to_file(const fs::path& path, std::string_view bytes, std::string_view code) {
  Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)};
  if (f.fd < 0) return fail(os_error(code, errno));
  VELMAR_CHECK(write_all(f.fd, bytes, code));
  return close_checked(f, code);
}

Result<void> sync_directory(const fs::path& dir, std::string_view code) {
  Fd f{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (f.fd < 0) return fail(os_error(code, errno));
  if (::fsync(f.fd) != 0) return fail(os_error(code, errno));
  return close_checked(f, code);
}

}  // namespace velmar::support
