#include "mcp/mcp_role.hpp"

#include <unistd.h>

#include <csignal>
#include <istream>
#include <ostream>
#include <string_view>

#include "build_info.hpp"
#include "mcp/internal/fd_streambuf.hpp"
#include "mcp/protocol.hpp"

namespace velmar::mcp {


int run_mcp_role(std::istream& in, std::ostream& out, std::ostream& err, const Environment& environment,
                 const ClientTimes& times) {
  return run_stdio_server(in, out, err, build_info::version, environment, times);
}

int run_mcp_process() {
  std::signal(SIGPIPE, SIG_IGN);
  internal::FdInputBuf input(STDIN_FILENO);
  internal::FdOutputBuf output(STDOUT_FILENO);
  internal::FdOutputBuf error_output(STDERR_FILENO);
  std::istream in(&input);
  std::ostream out(&output);
  std::ostream err(&error_output);
  return run_mcp_role(in, out, err, Environment::of_process());
}

}  // namespace velmar::mcp
