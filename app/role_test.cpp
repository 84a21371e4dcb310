/*
 * Feeds choose_role() a table of argument lists and checks the role each one gives; near misses of
 * the flag must fall back to the window role.
 */
#include "app/role.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmar::app {
namespace {

TEST(Role, FirstArgumentAloneSelectsTheMcpRole) {
  struct Case {
    std::vector<const char*> args;  // after the program path
    Role expected;
  };
  const Case cases[] = {
      {{}, Role::window},
      {{"--mcp"}, Role::mcp},
      {{"--mcp", "x", "y"}, Role::mcp},
      {{"--MCP"}, Role::window},
      {{"-mcp"}, Role::window},
      {{"--mcp=1"}, Role::window},
      {{"--mcp "}, Role::window},
      {{"/mcp"}, Role::window},
      {{"--mc"}, Role::window},
      {{""}, Role::window},
      {{"x", "--mcp"}, Role::window},
  };
  for (const auto& c : cases) {
    // The program path takes index 0, so the first entry of args lands at index 1, the one
    // choose_role() compares.
    std::vector<const char*> argv{"velmar"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(choose_role(argv), c.expected) << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

}  // namespace
}  // namespace velmar::app
