#include "app/states/mcp_state.hpp"

namespace velmar::app {

std::unique_ptr<McpState> McpState::create(const AppHandle& app) {
  auto state = std::make_unique<McpState>();
  state->endpoint_dir_ = app.paths.data_dir;
  return state;
}

// The bridge and its waiting calls arrive with AI control; until then nothing ever waits.
void McpState::reply(std::uint64_t /*id*/, bool /*ok*/, const nlohmann::json& /*value*/) {
  std::lock_guard lock(mutex_);
}

void McpState::turn_off() { std::lock_guard lock(mutex_); }

}  // namespace velmar::app
