/*
 * Shows an item in the desktop's file manager by starting other programs. show first starts gdbus
 * with the arguments show_items_args builds around the item's URI. It falls back to opening the
 * folder at once when that start fails, or from the exit callback when gdbus ends badly. The
 * fallback holds its own launcher and folder, so it works even after the FileManager is gone.
 */
#include "app/file_manager.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "support/files.hpp"

extern char** environ;

namespace velmar::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view reveal_code = "report_reveal";

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// The owner of a posix_spawn_file_actions_t.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  // A copy would lead to the same actions being destroyed twice.
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

std::vector<std::string> show_items_args(const fs::path& item) {
  // The URI's characters need no escape inside a GVariant text literal.
  return {"call",
          "--session",
          "--dest",
          "org.freedesktop.FileManager1",
          "--object-path",
          "/org/freedesktop/FileManager1",
          "--method",
          "org.freedesktop.FileManager1.ShowItems",
          "['" + file_uri(item) + "']",
          ""};
}

// A path that cannot be examined counts as no folder, so its parent is opened: a missing
// /tmp/a/b.html gives /tmp/a.
fs::path folder_of(const fs::path& item) {
  std::error_code ec;
  return fs::is_directory(item, ec) ? item : item.parent_path();
}

}  // namespace

// Works on bytes, taken as unsigned so that both hex indexes stay within 0 to 15: a space (0x20)
// becomes %20. A single quote becomes %27, so it cannot end the literal that show_items_args puts
// the URI in.
std::string file_uri(const fs::path& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path.native()) {
    if (unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
  return out;
}

support::Result<void> SpawnProgramLauncher::start(const fs::path& program, const std::vector<std::string>& args,
                                                  OnExit on_exit) {
  std::vector<std::string> owned{program.string()};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken only once owned is complete, since growing the vector could move its
  // strings.
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  FileActions files;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&files.actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno.
  if (int error = ::posix_spawn(&pid, owned[0].c_str(), &files.actions, nullptr, argv.data(), environ); error != 0)
    return std::unexpected(support::os_error(reveal_code, error));
  std::thread([pid, on_exit = std::move(on_exit)] {
    int status = 0;
    pid_t waited = 0;
    do waited = ::waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    // Death by a signal or a failed wait counts as failure.
    if (on_exit) on_exit(waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }).detach();
  return {};
}

support::Result<void> FileManager::show(const fs::path& item) const {
  auto open_folder = [launcher = launcher_, folder = folder_of(item)] {
    return launcher->start(fs::path(xdg_open_program), {folder.string()}, {});
  };
  // Success here means only that gdbus started. show may have returned by the time the callback
  // runs, so an error from that later fallback has no caller to go to and is dropped.
  auto asked = launcher_->start(fs::path(gdbus_program), show_items_args(item), [open_folder](bool shown) {
    if (!shown) (void)open_folder();
  });
  if (asked) return {};
  return open_folder();
}

}  // namespace velmar::app
