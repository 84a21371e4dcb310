/*
 * Puts installer bytes on disk and starts a program from a path. write_installer makes a fresh
 * folder, writes and syncs the file, and returns its path; SpawnLauncher then runs a program with
 * that kind of path. Failures on both sides carry the same error code and a sentence telling which
 * step failed.
 */
#include "app/updater/installer_launcher.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/files.hpp"

extern char** environ;

namespace velmar::app::updater {

namespace {

constexpr std::string_view install_code = "update_install";

support::Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // write may take only part of the bytes, so the loop goes on with the rest.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so EIO stands in for it.
    if (n <= 0) return std::unexpected(support::os_error(install_code, n < 0 ? errno : EIO));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0) return std::unexpected(support::os_error(install_code, errno));
  return {};
}

}  // namespace

support::Result<std::filesystem::path> write_installer(const std::filesystem::path& root, std::string_view name,
                                                       std::span<const std::uint8_t> bytes) {
  // mkdtemp replaces the six X characters in place, so afterwards this string holds the real
  // folder name.
  std::string folder = (root / "velmar-update-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr)  // mode 0700
    return std::unexpected(support::os_error(install_code, errno).in_context("The installer folder could not be made"));
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  // O_EXCL and O_NOFOLLOW make the call fail rather than reuse a file or follow a link.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) return std::unexpected(support::os_error(install_code, errno).in_context("The installer could not be written"));
  // The descriptor is closed before the result is looked at, so both outcomes release it.
  auto written = write_all(fd, bytes);
  ::close(fd);
  if (!written) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return std::unexpected(std::move(written).error().in_context("The installer could not be written"));
  }
  return path;
}

support::Result<void> SpawnLauncher::launch(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> owned{program.string()};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once owned is complete, because growing the vector could move the
  // strings.
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number instead of setting errno.
  if (int error = ::posix_spawn(&pid, owned[0].c_str(), nullptr, nullptr, argv.data(), environ); error != 0)
    return std::unexpected(support::os_error(install_code, error).in_context("The installer could not start"));
  return {};
}

}  // namespace velmar::app::updater
