#pragma once
// Shows an item in the desktop's file manager: the file manager's D-Bus ShowItems call with the
// item selected, and when that cannot be made, its folder opened with xdg-open. Programs are
// started by their full path with an argv, never through a shell, and are not waited for; tests
// record the launches instead.
//   FileManager files(std::make_shared<SpawnProgramLauncher>());
//   VELMAR_CHECK(files.show("/home/me/Downloads/VELMAR reports/q1.html"));
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/coded_error.hpp"

namespace velmar::app {

inline constexpr std::string_view gdbus_program = "/usr/bin/gdbus";
inline constexpr std::string_view xdg_open_program = "/usr/bin/xdg-open";

class ProgramLauncher {
 public:
  // Whether the started program ended with status 0; called once, on another thread.
  using OnExit = std::function<void(bool succeeded)>;

  virtual ~ProgramLauncher() = default;
  // Starts `program` with `args` and returns once it has started.
  [[nodiscard]] virtual support::Result<void> start(const std::filesystem::path& program,
                                                    const std::vector<std::string>& args, OnExit on_exit) = 0;
};

// posix_spawn with the standard streams on /dev/null and no other inherited descriptors;
// a detached thread waits for the program, so that it leaves no zombie, and reports its end.
class SpawnProgramLauncher final : public ProgramLauncher {
 public:
  [[nodiscard]] support::Result<void> start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                            OnExit on_exit) override;
};

// The managed state behind "Show in folder".
class FileManager {
 public:
  static constexpr std::string_view state_name = "FileManager";

  explicit FileManager(std::shared_ptr<ProgramLauncher> launcher) : launcher_(std::move(launcher)) {}

  // Asks for `item` (an absolute path) to be shown selected; when the request cannot be started or
  // fails, opens the folder holding it (a folder itself is opened). Fails only when neither program
  // starts, with the platform's text.
  [[nodiscard]] support::Result<void> show(const std::filesystem::path& item) const;

 private:
  std::shared_ptr<ProgramLauncher> launcher_;
};

// "file://" and the path with every byte but unreserved characters and "/" percent-encoded.
[[nodiscard]] std::string file_uri(const std::filesystem::path& path);

}  // namespace velmar::app
