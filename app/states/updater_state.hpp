#pragma once
// The updater's managed state: one mutex over what the update checks found and what the
// update commands are doing. Created empty before the application is built.
#include <mutex>
#include <string_view>

namespace velmar::app {

class UpdaterState {
 public:
  static constexpr std::string_view state_name = "UpdaterState";

  // Whether an update is offered to the page.
  [[nodiscard]] bool update_pending() {
    std::lock_guard lock(mutex_);
    return pending_;
  }

 private:
  std::mutex mutex_;
  bool pending_ = false;
};

}  // namespace velmar::app
