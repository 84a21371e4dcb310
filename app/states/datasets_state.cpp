#include "app/states/datasets_state.hpp"

namespace velmar::app {

std::unique_ptr<DatasetsState> DatasetsState::create(const AppHandle& app) {
  auto state = std::make_unique<DatasetsState>();
  state->folder = below(app.paths.data_dir, "datasets");
  return state;
}

}  // namespace velmar::app
