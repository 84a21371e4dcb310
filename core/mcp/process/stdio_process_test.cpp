// Starts `velmar --mcp` as a process and talks to it through pipes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/test_support.hpp"

extern char** environ;

namespace velmar::mcp {
namespace {

using nlohmann::json;
using testing::TempFolder;

struct Finished {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string read_all(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return bytes;
}

// Runs the executable with exactly `environment`, writes `input` to it and closes its input. With
// `close_output_first`, the output pipe's reading end is closed before anything is written.
Finished run_mcp(const std::vector<std::string>& environment, const std::string& input,
                   bool close_output_first = false) {
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC) | ::pipe2(out, O_CLOEXEC) | ::pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char program[] = VELMAR_EXECUTABLE;
  char* argv[] = {program, const_cast<char*>("--mcp"), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (close_output_first) ::close(out[0]);
  EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(in[1]);
  Finished finished;
  if (!close_output_first) finished.out = read_all(out[0]);
  finished.err = read_all(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return finished;
}

constexpr std::string_view ping = R"({"id":1,"method":"ping"})" "\n";

TEST(StdioProcessTest, AnswersAndExitsWithZeroWhenInputEnds) {
  TempFolder folder;
  const Finished finished = run_mcp({"VELMAR_MCP_DIR=" + folder.path().string()},
                                      std::string(ping) + "\n" + R"({"id":"b","method":"nope"})" "\n");
  EXPECT_EQ(finished.exit_code, 0);
  EXPECT_EQ(finished.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
                          "{\"error\":{\"code\":-32601,\"message\":\"Method not found: nope\"},\"id\":\"b\",\"jsonrpc\":\"2.0\"}\n");
  EXPECT_EQ(finished.err, "");
}

TEST(StdioProcessTest, ToolCallWithoutWindowIsAToolError) {
  TempFolder folder;
  const Finished finished = run_mcp({"VELMAR_MCP_DIR=" + folder.path().string(), "HOME=/nonexistent"},
                                      R"({"id":3,"method":"tools/call","params":{"name":"undo"}})" "\n");
  EXPECT_EQ(finished.exit_code, 0);
  EXPECT_EQ(finished.out, R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"VELMAR is not running or AI )"
                          R"(control is off. Open VELMAR and turn on Tools → Connect AI → Allow AI control.",)"
                          R"("type":"text"}],"isError":true}})"
                          "\n");
}

TEST(StdioProcessTest, RelaysToAWindowInAnotherProcess) {
  TempFolder folder;
  auto handler = std::make_shared<testing::RecordingHandler>(
      [](std::string_view method, const json& params) -> support::Result<json> {
        return json{{"tool", method}, {"arguments", params}};
      });
  auto server = BridgeServer::start(handler);
  ASSERT_TRUE(server.has_value());
  ASSERT_TRUE(write_endpoint(folder.path(), server->endpoint()).has_value());
  // The data home would be used without VELMAR_MCP_DIR; it has no endpoint file.
  const Finished finished =
      run_mcp({"VELMAR_MCP_DIR=" + folder.path().string(), "XDG_DATA_HOME=/nonexistent"},
                R"({"id":4,"method":"tools/call","params":{"name":"get_graph","arguments":{"environment":"e"}}})" "\n");
  EXPECT_EQ(finished.exit_code, 0);
  EXPECT_EQ(finished.out, R"({"id":4,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"arguments\": {\n    )"
                          R"(\"environment\": \"e\"\n  },\n  \"tool\": \"get_graph\"\n}","type":"text"}],"isError":false}})"
                          "\n");
  testing::wait_until_idle(*server);
}

TEST(StdioProcessTest, FailuresEndWithOneAndOneLineOnStandardError) {
  const Finished unresolved = run_mcp({}, std::string(ping));
  EXPECT_EQ(unresolved.exit_code, 1);
  EXPECT_EQ(unresolved.out, "");
  EXPECT_EQ(unresolved.err, "VELMAR MCP: the application data folder could not be resolved.\n");

  TempFolder folder;
  const Finished vanished_client = run_mcp({"VELMAR_MCP_DIR=" + folder.path().string()}, std::string(ping), true);
  EXPECT_EQ(vanished_client.exit_code, 1);
  EXPECT_EQ(vanished_client.err, "VELMAR MCP: Broken pipe\n");
}

}  // namespace
}  // namespace velmar::mcp
