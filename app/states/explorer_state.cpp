/*
 * Opens the Explorer on the "workspace" folder under the data folder, and keeps the failure of
 * whichever step fails first as text inside the state it returns.
 */
#include "app/states/explorer_state.hpp"

namespace velmar::app {

std::unique_ptr<ExplorerState> ExplorerState::create(const AppHandle& app) {
  auto root = below(app.paths.data_dir, "workspace", [](const std::string& e) { return "the data folder was not found: " + e; });
  if (!root) return std::make_unique<ExplorerState>(std::unexpected(root.error()));
  auto opened = Explorer::open(*root);
  if (!opened) return std::make_unique<ExplorerState>(std::unexpected(opened.error().display()));
  return std::make_unique<ExplorerState>(std::move(*opened));
}

}  // namespace velmar::app
