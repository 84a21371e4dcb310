#pragma once
// The role of the process, chosen by its first command-line argument alone.
//   choose_role(argc, argv) == Role::mcp  // only for `velmar --mcp ...`
#include <span>
#include <string_view>

namespace velmar::app {

enum class Role { window, mcp };

// `--mcp` exactly (case-sensitive, nothing appended) as the first argument selects the MCP role;
// anything else, or no argument, the window role. Later arguments are never read.
[[nodiscard]] Role choose_role(std::span<const char* const> argv);

}  // namespace velmar::app
