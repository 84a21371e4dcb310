// The executable: `velmar --mcp` is the MCP server, anything else the window.
#include <cstdlib>

#include "app/host/gtk/gtk_host.hpp"
#include "app/role.hpp"
#include "app/window_role.hpp"
#include "mcp/mcp_role.hpp"
#include "support/allocator.hpp"

int main(int argc, char** argv) {
  using namespace velmar::app;
  velmar::support::tune_allocator();
  if (choose_role(std::span<const char* const>(argv, static_cast<std::size_t>(argc))) == Role::mcp)
    std::exit(velmar::mcp::run_mcp_process());
  return run_window_role(
      {.env = process_environment(), .make_host = make_gtk_host, .assets = embedded_asset_table()});
}
