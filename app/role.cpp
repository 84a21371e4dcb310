/*
 * Maps the argument after the program path to a role, with window as fallback.
 */
#include "app/role.hpp"

namespace velmar::app {

Role choose_role(std::span<const char* const> argv) {
  if (argv.size() < 2 || argv[1] == nullptr) return Role::window;
  return std::string_view(argv[1]) == "--mcp" ? Role::mcp : Role::window;
}

}  // namespace velmar::app
