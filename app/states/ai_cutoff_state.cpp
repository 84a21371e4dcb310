#include "app/states/ai_cutoff_state.hpp"

namespace velmar::app {

std::unique_ptr<AiCutoffState> AiCutoffState::create(const AppHandle& app) {
  auto state = std::make_unique<AiCutoffState>();
  state->file = below(app.paths.data_dir, "ai-cutoff.json", [](const std::string& e) {
    return "The AI data cutoff could not be located (" + e + "), so AI runs are stopped.";
  });
  return state;
}

}  // namespace velmar::app
