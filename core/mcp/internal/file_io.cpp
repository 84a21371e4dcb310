/*
 * Reads and replaces small files through raw descriptors, turning each errno into a "file" error.
 * Reading checks the type of the opened descriptor before it takes any bytes. Writing goes through
 * a second name and ends in a rename, so the target changes only after all bytes are written and
 * the close has succeeded.
 */
#include "mcp/internal/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "mcp/internal/unique_fd.hpp"

namespace velmar::mcp::internal {
namespace {

using support::fail;
using support::Result;

std::unexpected<support::CodedError> fail_file(int error_number) { return fail("file", system_text(error_number)); }

Result<void> write_all(int fd, std::string_view bytes) {
  // write may take only part of the bytes; the rest is offered again.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return fail_file(errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

Result<std::string> read_file_prefix(const std::filesystem::path& path, std::size_t max_bytes) {
  // Non-blocking so that a FIFO in the file's place cannot hang the reader.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.is_open()) return fail_file(errno);
  struct stat status{};
  if (::fstat(file.fd(), &status) < 0) return fail_file(errno);
  // Checked on the descriptor, so the file examined is the one that is read.
  if (!S_ISREG(status.st_mode)) return fail_file(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
  std::string bytes(max_bytes, '\0');
  std::size_t filled = 0;
  while (filled < max_bytes) {
    const ssize_t got = ::read(file.fd(), bytes.data() + filled, max_bytes - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail_file(errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

Result<void> write_through_temporary(const std::filesystem::path& target, const std::filesystem::path& temporary,
                                     std::string_view bytes) {
  // O_EXCL below fails if the name exists, even as a link, so a leftover must go first.
  remove_file_quietly(temporary);
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return fail("file", error.message());
  UniqueFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file.is_open()) return fail_file(errno);
  VELMAR_CHECK(write_all(file.fd(), bytes));
  // release gives up ownership, so the descriptor is not closed twice; close can still report a
  // write error.
  if (::close(file.release()) < 0) return fail_file(errno);
  if (::rename(temporary.c_str(), target.c_str()) < 0) return fail_file(errno);
  return {};
}

void remove_file_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace velmar::mcp::internal
