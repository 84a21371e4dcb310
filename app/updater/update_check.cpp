/*
 * Runs update checks for two triggers, the updater thread and runtime tasks, which both go through
 * check_for_update. A check claims its turn under the state's lock, asks the updater without
 * holding it, then locks again to record the result, so a slow request does not block other users
 * of the state.
 */
#include "app/updater/update_check.hpp"

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace velmar::app {
namespace {

// Takes the check's turn: false when another check runs, a download or installation is under way,
// or an update is offered.
bool begin_check(UpdaterState& state) {
  // Testing and setting under one lock keeps two triggers from both starting. After true,
  // finish_check must run, or `checking` stays set and later checks end at once.
  auto fields = state.lock();
  if (fields->checking || fields->busy || fields->pending) return false;
  fields->checking = true;
  return true;
}

std::optional<updater::AvailableUpdate> find_update(const updater::Updater* updater, std::stop_token stop) {
  if (updater == nullptr) return std::nullopt;
  // An exception turned into "no update" here still lets finish_check clear `checking`.
  try {
    auto found = updater->check(std::move(stop));
    return found ? std::move(*found) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;  // such as memory running out: still no update
  }
}

// Ends the check; true when `found` became the offer.
bool finish_check(UpdaterState& state, std::optional<updater::AvailableUpdate> found) {
  auto fields = state.lock();
  fields->checking = false;
  // With 0.17.0 dismissed, finding 0.17.0 again offers nothing, while 0.17.1 would be offered.
  if (!found || fields->dismissed_version == found->version) return false;
  fields->pending = std::move(found);
  return true;
}

}  // namespace

void check_for_update(UpdaterState& state, PageOutbox& outbox, std::stop_token stop) {
  if (!begin_check(state)) return;
  auto updater = state.updater();
  // The event carries no data, and `pending` is already set when it goes out, so whoever reacts to
  // it can find the offer.
  if (finish_check(state, find_update(updater.get(), std::move(stop))))
    outbox.emit(std::string(update_available_event), "null");
}

void updater_thread_main(UpdaterState& state, PageOutbox& outbox, const UpdaterPause& pause, std::stop_token stop) {
  // The first check comes before any pause. The pause starts when a check ends, so a check taking
  // 5 s puts 65 s between two starts.
  do {
    check_for_update(state, outbox, stop);
  } while (pause(update_check_period, stop));
}

bool sleep_unless_stopped(std::chrono::milliseconds duration, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  // The predicate is always false and nothing notifies, so only the timeout or a stop request ends
  // the wait.
  wake.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

support::Result<void> start_updater_thread(Application& app) {
  auto* state = app.states().find<UpdaterState>();
  if (state == nullptr) return support::fail("updater_thread", "failed to spawn thread: UpdaterState is not registered");
  try {
    // The thread keeps a pointer to the state and a reference to the outbox, so both must outlive
    // it. The jthread supplies the stop token that ends the pause.
    state->keep_thread(std::jthread([state, &outbox = app.outbox()](std::stop_token stop) {
      updater_thread_main(*state, outbox, sleep_unless_stopped, std::move(stop));
    }));
  } catch (const std::system_error& e) {
    return support::fail("updater_thread", std::string("failed to spawn thread: ") + e.what());
  }
  return {};
}

void spawn_update_check(Application& app) {
  auto* state = app.states().find<UpdaterState>();
  if (state == nullptr) return;
  // No stop token is passed, so the default one applies, which never asks for a stop.
  app.runtime().spawn_task([state, &outbox = app.outbox()] { check_for_update(*state, outbox); });
}

}  // namespace velmar::app
