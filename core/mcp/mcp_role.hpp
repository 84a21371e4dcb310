#pragma once
// The --mcp role of the executable, served on the standard streams.
//   if (choose_role(args) == Role::mcp) return velmar::mcp::run_mcp_process();
#include <iosfwd>

#include "mcp/bridge.hpp"
#include "mcp/endpoint.hpp"

namespace velmar::mcp {

// The MCP server with the program's version on the given streams; returns the exit code (0 or 1).
[[nodiscard]] int run_mcp_role(std::istream& in, std::ostream& out, std::ostream& err, const Environment& environment,
                               const ClientTimes& times = {});

// run_mcp_role on the process's standard descriptors and environment, with SIGPIPE ignored so
// that a vanished client is reported as a failed write.
[[nodiscard]] int run_mcp_process();

}  // namespace velmar::mcp
