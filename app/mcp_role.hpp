#pragma once
// The MCP role: the process is the MCP server that an AI client starts.
//   return run_mcp_role(velmar::build_info::version);
#include <string_view>

namespace velmar::app {

// Runs the MCP server on standard input and output until it ends; returns the exit code (0 or 1).
[[nodiscard]] int run_mcp_role(std::string_view version);

}  // namespace velmar::app
