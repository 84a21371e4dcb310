#pragma once
// The updater's managed state: one mutex over what the update checks found and what the update
// commands are doing. Created empty before the application is built; configured at setup with
// the updater built from the generated context. Its lock is read through when poisoned.
//   auto fields = state.lock();
//   if (!fields->busy && fields->pending) ...
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/updater/updater.hpp"
#include "support/poisonable_mutex.hpp"

namespace velmar::app {

struct UpdaterFields {
  std::optional<updater::AvailableUpdate> pending;  // only a check sets it
  std::optional<std::vector<std::uint8_t>> downloaded;
  std::optional<std::string> dismissed_version;  // in memory only: a new start offers it again
  bool checking = false;
  bool busy = false;  // a download or installation is under way, or a package waits
};

class UpdaterState {
 public:
  static constexpr std::string_view state_name = "UpdaterState";

  UpdaterState() = default;
  UpdaterState(const UpdaterState&) = delete;
  UpdaterState& operator=(const UpdaterState&) = delete;

  // Once, at setup. Until then no updater can be built and every check finds nothing.
  void configure(std::shared_ptr<const updater::Updater> updater) { updater_.store(std::move(updater)); }
  [[nodiscard]] std::shared_ptr<const updater::Updater> updater() const { return updater_.load(); }

  // The fields, whatever an earlier holder left.
  [[nodiscard]] support::PoisonableMutex<UpdaterFields>::Guard lock() { return fields_.lock(); }
  [[nodiscard]] bool update_pending() { return lock()->pending.has_value(); }

  // Keeps the updater thread; it is stopped and joined when the state goes, at process end.
  void keep_thread(std::jthread thread) { thread_ = std::move(thread); }

 private:
  std::atomic<std::shared_ptr<const updater::Updater>> updater_;
  support::PoisonableMutex<UpdaterFields> fields_;
  std::jthread thread_;  // last, so it stops before the fields go
};

}  // namespace velmar::app
