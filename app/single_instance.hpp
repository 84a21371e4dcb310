#pragma once
// One running window process per user: a lock file and a Unix socket in the user's private
// runtime folder. A later launch hands its call to the running one and ends.
//   auto claim = claim_instance(dir, app_identifier, [&] { post_restore(); }, 10s);
//   if (claim && !claim->primary) return 0;  // handed over
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/coded_error.hpp"

namespace velmar::app {

// Held by the running instance: the lock and the listening socket, served by one thread.
class SingleInstance {
 public:
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  friend struct InstanceClaimer;
  SingleInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path, std::function<void()> on_second);
  void serve();

  int lock_fd_;
  int listen_fd_;
  std::filesystem::path socket_path_;
  std::function<void()> on_second_;
  std::thread thread_;
};

struct InstanceClaim {
  // Null when another instance runs and this launch was handed to it (or the wait ran out).
  std::unique_ptr<SingleInstance> primary;
};

// Takes the instance in `runtime_dir` (created 0700 when missing; refused when not private to
// this user). When another instance holds it, sends it this launch's arguments and working
// folder and waits at most `wait` for it to take them. `on_second` runs on the instance's own
// thread for every launch handed over to it.
[[nodiscard]] support::Result<InstanceClaim> claim_instance(const std::filesystem::path& runtime_dir,
                                                            std::string_view identifier,
                                                            std::function<void()> on_second,
                                                            std::chrono::milliseconds wait,
                                                            const std::vector<std::string>& args = {});

}  // namespace velmar::app
