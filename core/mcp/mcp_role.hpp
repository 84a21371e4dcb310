#pragma once
// The --mcp role of the executable: chosen by the first argument, served on the standard streams.
//   int main(int argc, char** argv) {
//     if (velmar::mcp::selects_mcp_role(argc, argv)) return velmar::mcp::run_mcp_process();
//     ...  // the window role
#include <iosfwd>

#include "mcp/bridge.hpp"
#include "mcp/endpoint.hpp"

namespace velmar::mcp {

// True when the first argument after the program path is exactly "--mcp"; later arguments are never read.
[[nodiscard]] bool selects_mcp_role(int argc, const char* const* argv);

// The MCP server with the program's version on the given streams; returns the exit code (0 or 1).
[[nodiscard]] int run_mcp_role(std::istream& in, std::ostream& out, std::ostream& err, const Environment& environment,
                               const ClientTimes& times = {});

// run_mcp_role on the process's standard descriptors and environment, with SIGPIPE ignored so
// that a vanished client is reported as a failed write.
[[nodiscard]] int run_mcp_process();

}  // namespace velmar::mcp
