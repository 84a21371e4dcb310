#pragma once
// When the updater asks the service: at start and 60 s after each check on the updater thread,
// and on every focus gain as a task. A check that finds a check running, a download or
// installation under way, or an update already offered, ends without a request.
//   VELMAR_CHECK(start_updater_thread(app));  // setup, after the title bar is coloured
//   spawn_update_check(app);                  // each time the window gains focus
#include <chrono>
#include <functional>
#include <stop_token>

#include "app/application.hpp"
#include "app/page_outbox.hpp"
#include "app/states/updater_state.hpp"
#include "support/coded_error.hpp"

namespace velmar::app {

inline constexpr std::string_view update_available_event = "updater://available";
inline constexpr std::chrono::seconds update_check_period{60};

// Waits `duration` between checks; false when the thread should end instead.
using UpdaterPause = std::function<bool(std::chrono::milliseconds duration, std::stop_token stop)>;

// One check: stores a newer, not dismissed update in `pending` and emits updater://available.
// No failure is reported; the next trigger tries again.
void check_for_update(UpdaterState& state, PageOutbox& outbox, std::stop_token stop = {});

// The updater thread's body: check, pause 60 s, again, until the pause says stop.
void updater_thread_main(UpdaterState& state, PageOutbox& outbox, const UpdaterPause& pause, std::stop_token stop);

// Sleeps unless stop is requested first.
[[nodiscard]] bool sleep_unless_stopped(std::chrono::milliseconds duration, std::stop_token stop);

// Starts the updater thread, kept by UpdaterState; "failed to spawn thread: ..." when it cannot.
[[nodiscard]] support::Result<void> start_updater_thread(Application& app);
// A check as a task on the runtime, not awaited.
void spawn_update_check(Application& app);

}  // namespace velmar::app
