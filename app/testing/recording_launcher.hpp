#pragma once
// Test helper: a ProgramLauncher that records what would have started, starts nothing, and can be
// told to refuse a program or to have it end in failure.
//   auto launcher = std::make_shared<RecordingLauncher>();
//   FileManager files(launcher);
//   launcher->launches();   // {{"/usr/bin/gdbus", {"call", ...}}}
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/file_manager.hpp"

namespace velmar::app::testing {

struct Launch {
  std::string program;
  std::vector<std::string> args;
  friend bool operator==(const Launch&, const Launch&) = default;
};

class RecordingLauncher final : public ProgramLauncher {
 public:
  [[nodiscard]] support::Result<void> start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                            OnExit on_exit) override {
    {
      std::lock_guard lock(mutex_);
      if (refused_.contains(program.string())) return support::fail("report_reveal", "No such file or directory");
      launches_.push_back({program.string(), args});
    }
    if (on_exit) on_exit(!failing_.contains(program.string()));
    return {};
  }

  void refuse(std::string program) { refused_.insert(std::move(program)); }
  void fail_when_run(std::string program) { failing_.insert(std::move(program)); }
  [[nodiscard]] std::vector<Launch> launches() const {
    std::lock_guard lock(mutex_);
    return launches_;
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> refused_;
  std::set<std::string> failing_;
  std::vector<Launch> launches_;
};

}  // namespace velmar::app::testing
