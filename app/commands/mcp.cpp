// AI-control commands.
#include "app/commands/areas.hpp"
#include "app/states/mcp_state.hpp"

namespace velmar::app {
namespace {

Answer mcp_status(McpState* mcp) { return answer_json(mcp->status().to_json()); }

// A refused change answers with the state's own error text; a successful one answers with the
// status that set_enabled itself returned.
Answer mcp_set_enabled(McpState* mcp, bool enabled) {
  auto status = mcp->set_enabled(enabled);
  if (!status) return std::unexpected(std::move(status).error());
  return answer_json(status->to_json());
}

// Whatever became of the reply, the page is answered null.
Answer mcp_reply(McpState* mcp, std::uint64_t id, bool ok, const nlohmann::json& value) {
  mcp->reply(id, ok, value);
  return answer_null();
}

}  // namespace

std::vector<Command> mcp_commands() {
  using enum ThreadClass;
  const state<McpState> mcp;
  // The readers after each function stand in the order of its parameters, so mcp_reply's id, ok
  // and value must be moved in both places together.
  return {
      command("mcp_status", main, mcp_status, mcp),
      command("mcp_set_enabled", main, mcp_set_enabled, mcp, flag{"enabled"}),
      command("mcp_reply", inline_body, mcp_reply, mcp, u64{"id"}, flag{"ok"}, any_value{"value"}),
  };
}

}  // namespace velmar::app
