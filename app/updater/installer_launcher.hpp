#pragma once
// Starts a downloaded installer: the program and its arguments as an argv, never through a shell.
// Tests record the launch instead of starting anything.
//   SpawnLauncher launcher;
//   VELMAR_CHECK(launcher.launch("/run/user/1000/velmar-update-Ab12Cd/velmar-0.17.0-setup", {"/S"}));
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "support/coded_error.hpp"

namespace velmar::app::updater {

class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  // Success once the installer has started.
  [[nodiscard]] virtual support::Result<void> launch(const std::filesystem::path& program,
                                                     const std::vector<std::string>& args) = 0;
};

// Writes `bytes` as `name` (mode 0700) in a new folder of mode 0700 below `root`; the path written.
[[nodiscard]] support::Result<std::filesystem::path> write_installer(const std::filesystem::path& root,
                                                                     std::string_view name,
                                                                     std::span<const std::uint8_t> bytes);

// posix_spawn of the program itself; the installer outlives this process.
class SpawnLauncher final : public InstallerLauncher {
 public:
  [[nodiscard]] support::Result<void> launch(const std::filesystem::path& program,
                                             const std::vector<std::string>& args) override;
};

}  // namespace velmar::app::updater
