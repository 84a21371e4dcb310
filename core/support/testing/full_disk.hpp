#pragma once
// Test helpers for failed writes. on_small_disk runs a test body in a child process whose temporary folder is a small file system of
// its own (a tmpfs mounted in a private mount namespace), so that a write can meet a full disk; the
// body hands back a text for the test to check (a body that crashes answers a text saying so).
// Where no mount namespace can be made (no privilege), the answer is none and the test is skipped.
//   auto text = on_small_disk([](const fs::path& tmp) { fill_disk(tmp); return write(tmp).error().message; });
//   if (!text) GTEST_SKIP() << "no private mount namespace";
//   EXPECT_EQ(*text, "No space left on device");
//   { FileSizeLimit limit(1024); EXPECT_EQ(write(big).error().message, "File too large"); }
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmar::support::testing {

// While it lives, no file of this process (or of a program it starts) grows past `bytes`: such a
// write fails with EFBIG ("File too large") instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  void (*previous_)(int);
  rlimit saved_{};
};

// Writes a filler file into `folder` until its file system has no room left.
inline void fill_disk(const std::filesystem::path& folder) {
  const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string chunk(1 << 16, 'f');
  for (std::size_t size = chunk.size(); size > 0; size /= 2) {
    while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  ::close(fd);
}

// `body` runs in a child whose temporary folder ($TMPDIR, given as the argument) is an empty tmpfs
// of `bytes` bytes; its answer, or none when the child could not set that up.
inline std::optional<std::string> on_small_disk(const std::function<std::string(const std::filesystem::path&)>& body,
                                                std::size_t bytes = 1 << 20) {
  const std::filesystem::path tmp =
      std::filesystem::temp_directory_path() / ("velmar-small-disk-" + std::to_string(::getpid()));
  std::filesystem::create_directories(tmp);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    const std::string size = "size=" + std::to_string(bytes);
    const bool ready = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       ::mount("velmar-test", tmp.c_str(), "tmpfs", 0, size.c_str()) == 0;
    if (!ready) ::_exit(2);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const std::string answer = body(tmp);
    for (std::size_t done = 0; done < answer.size();) {
      const ssize_t n = ::write(pipe_fds[1], answer.data() + done, answer.size() - done);
      if (n <= 0) ::_exit(3);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::error_code ignored;
  std::filesystem::remove_all(tmp, ignored);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the test body ended abnormally, status " + std::to_string(status);
  return answer;
}

}  // namespace velmar::support::testing
