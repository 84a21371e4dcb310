#include "app/mcp_role.hpp"

#include <cstdio>

namespace velmar::app {

// The MCP server joins the build later; until then the role reports that and fails.
int run_mcp_role(std::string_view /*version*/) {
  std::fputs("VELMAR MCP: the MCP server is not part of this build.\n", stderr);
  return 1;
}

}  // namespace velmar::app
