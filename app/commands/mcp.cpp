// AI-control commands.
#include "app/commands/areas.hpp"
#include "app/states/mcp_state.hpp"

namespace velmar::app {
namespace {

// Whatever became of the reply, the page is answered null.
Answer mcp_reply(McpState* mcp, std::uint64_t id, bool ok, const nlohmann::json& value) {
  mcp->reply(id, ok, value);
  return answer_null();
}

}  // namespace

std::vector<Command> mcp_commands() {
  using enum ThreadClass;
  const state<McpState> mcp;
  return {
      unavailable("mcp_status", main, mcp),
      unavailable("mcp_set_enabled", main, app_handle{}, mcp, flag{"enabled"}),
      command("mcp_reply", inline_body, mcp_reply, mcp, u64{"id"}, flag{"ok"}, any_value{"value"}),
  };
}

}  // namespace velmar::app
