// A stand-alone --mcp process for tests: the MCP role on the real standard streams and environment.
#include "mcp/mcp_role.hpp"

int main() { return velmar::mcp::run_mcp_process(); }
