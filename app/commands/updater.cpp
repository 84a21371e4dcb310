// Update commands.
#include "app/commands/areas.hpp"
#include "app/states/updater_state.hpp"

namespace velmar::app {
namespace {

Answer update_pending(UpdaterState* updater) { return answer_json(updater->update_pending()); }

}  // namespace

std::vector<Command> updater_commands() {
  using enum ThreadClass;
  const state<UpdaterState> updater;
  return {
      command("update_pending", inline_body, update_pending, updater),
      unavailable("dismiss_update", main, updater),
      unavailable("install_update", main, updater),
      unavailable("download_update", task, updater, channel{"onProgress"}),
  };
}

}  // namespace velmar::app
