#include "app/states/explorer_state.hpp"

namespace velmar::app {

std::unique_ptr<ExplorerState> ExplorerState::create(const AppHandle& app) {
  auto state = std::make_unique<ExplorerState>();
  state->folder = below(app.paths.data_dir, "workspace", [](const std::string& e) {
    return "the data folder was not found: " + e;
  });
  return state;
}

}  // namespace velmar::app
