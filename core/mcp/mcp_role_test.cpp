#include "mcp/mcp_role.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "mcp/test_support.hpp"

namespace velmar::mcp {
namespace {

TEST(McpRoleTest, ServesWithTheProgramVersion) {
  testing::TempFolder folder;
  std::istringstream in(R"({"id":1,"method":"initialize"})" "\n");
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_mcp_role(in, out, err, Environment{folder.path().string(), {}, {}}), 0);
  EXPECT_NE(out.str().find(R"("serverInfo":{"name":"velmar","title":"VELMAR","version":"0.16.2"})"), std::string::npos);
}

}  // namespace
}  // namespace velmar::mcp
