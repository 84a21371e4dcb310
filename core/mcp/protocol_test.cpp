#include "mcp/protocol.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include <gtest/gtest.h>

#include "mcp/internal/json_io.hpp"
#include "mcp/test_support.hpp"
#include "mcp/texts.hpp"
#include "mcp/tools.hpp"

namespace velmar::mcp {
namespace {

using nlohmann::json;
using testing::RecordingHandler;
using testing::TempFolder;
using namespace std::chrono_literals;

const std::string not_running_result =
    R"({"content":[{"text":"VELMAR is not running or AI control is off. Open VELMAR and turn on Tools → Connect AI → )"
    R"(Allow AI control.","type":"text"}],"isError":true})";

struct Served {
  int code;
  std::string out;
  std::string err;
};

Served serve(const std::string& input, const std::filesystem::path& folder) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int code = run_stdio_server(in, out, err, "0.16.2", Environment{folder.string(), {}, {}},
                                    ClientTimes{.connect = 500ms, .read = 2000ms});
  return {code, out.str(), err.str()};
}

// A folder without an endpoint file: no window serves.
class ProtocolTest : public ::testing::Test {
 protected:
  std::string answer(const std::string& line) { return serve(line + "\n", folder_.path()).out; }

  TempFolder folder_;
};

TEST_F(ProtocolTest, AnswersEveryErrorRowWithItsExactLine) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"\xff", R"({"error":{"code":-32700,"message":"Parse error: invalid UTF-8"},"id":null,"jsonrpc":"2.0"})"},
      {"{\"id\":4,\"method\":\"ping\",\"x\":\"\xc3\"}",
       R"({"error":{"code":-32700,"message":"Parse error: invalid UTF-8"},"id":null,"jsonrpc":"2.0"})"},
      {"{", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"ping"} x)", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"ping"}{"id":2,"method":"ping"})",
       R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":1e400,"method":"ping"})", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
      {std::string(200, '[') + std::string(200, ']'),
       R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
      {"[]", R"({"error":{"code":-32600,"message":"Batches are not supported"},"id":null,"jsonrpc":"2.0"})"},
      {R"([{"id":1,"method":"ping"}])",
       R"({"error":{"code":-32600,"message":"Batches are not supported"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":1})", R"({"error":{"code":-32600,"message":"Invalid request"},"id":1,"jsonrpc":"2.0"})"},
      {R"({"id":"a","method":5})", R"({"error":{"code":-32600,"message":"Invalid request"},"id":"a","jsonrpc":"2.0"})"},
      {R"({"id":2,"method":"PING"})",
       R"({"error":{"code":-32601,"message":"Method not found: PING"},"id":2,"jsonrpc":"2.0"})"},
      {R"({"id":3,"method":"resources/list"})",
       R"({"error":{"code":-32601,"message":"Method not found: resources/list"},"id":3,"jsonrpc":"2.0"})"},
      {R"({"id":4,"method":"tools/call","params":{"name":"Run_ablation"}})",
       R"({"error":{"code":-32602,"message":"Unknown tool: Run_ablation"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"id":5,"method":"tools/call"})",
       R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":5,"jsonrpc":"2.0"})"},
      {R"({"id":6,"method":"tools/call","params":{"name":7}})",
       R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":6,"jsonrpc":"2.0"})"},
      {R"({"id":7,"method":"tools/call","params":["undo"]})",
       R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":7,"jsonrpc":"2.0"})"},
  };
  for (const auto& [line, expected] : rows) EXPECT_EQ(answer(line), expected + "\n") << line;
}

TEST_F(ProtocolTest, BlankLinesAndNotificationsGetNoAnswer) {
  for (const std::string line : {"", " \t ", "\xc2\xa0\xe3\x80\x80", R"({"method":"ping"})", R"({"id":null,"method":"ping"})",
                                 R"({"id":true,"method":"ping"})", R"({"id":{},"method":"ping"})",
                                 R"({"id":[1],"method":"ping"})", "5", R"("text")"}) {
    EXPECT_EQ(answer(line), "") << line;
  }
}

TEST_F(ProtocolTest, PingEchoesAnyIdWithoutAJsonrpcMember) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {R"({"id":1,"method":"ping"})", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
      {"\xc2\xa0 {\"method\":\"ping\",\"id\":\"x-1\",\"jsonrpc\":\"1.0\"}\t",
       R"({"id":"x-1","jsonrpc":"2.0","result":{}})"},
      {R"({"id":-2.5,"method":"ping","params":7})", R"({"id":-2.5,"jsonrpc":"2.0","result":{}})"},
  };
  for (const auto& [line, expected] : rows) EXPECT_EQ(answer(line), expected + "\n") << line;
}

TEST_F(ProtocolTest, InitializeEchoesOnlyTheThreeVersions) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
      {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
      {R"({"protocolVersion":"2025-11-25"})", "2025-11-25"},
      {R"({"protocolVersion":"2025-03-26"})", "2025-11-25"},
      {R"({"protocolVersion":20250618})", "2025-11-25"},
      {R"("2025-06-18")", "2025-11-25"},
      {"null", "2025-11-25"},
  };
  for (const auto& [params, version] : rows) {
    const json response = *internal::parse_json(answer(R"({"id":1,"method":"initialize","params":)" + params + "}"));
    EXPECT_EQ(response["result"]["protocolVersion"], version) << params;
  }
  const std::string line = answer(R"({"id":9,"method":"initialize"})");
  const std::string head =
      R"({"id":9,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},"instructions":"VELMAR is a )";
  EXPECT_EQ(line.substr(0, head.size()), head);
  const std::string tail = R"(never present them as expected future returns.","protocolVersion":"2025-11-25",)"
                           R"("serverInfo":{"name":"velmar","title":"VELMAR","version":"0.16.2"}}})"
                           "\n";
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
  const json response = *internal::parse_json(line);
  EXPECT_EQ(response["result"]["instructions"].get<std::string>().size(), 1128u);
}

TEST_F(ProtocolTest, ToolsListHoldsTheTable) {
  const std::string line = answer(R"({"id":1,"method":"tools/list","params":{"cursor":"x"}})");
  EXPECT_EQ(line, *internal::json_line(json{{"id", 1}, {"jsonrpc", "2.0"}, {"result", {{"tools", tool_descriptors()}}}}));
}

TEST_F(ProtocolTest, KnownToolWithoutWindowIsAToolError) {
  EXPECT_EQ(answer(R"({"id":1,"method":"tools/call","params":{"name":"undo","arguments":{"environment":"e"}}})"),
            R"({"id":1,"jsonrpc":"2.0","result":)" + not_running_result + "}\n");
  std::filesystem::create_directories(folder_.path() / "mcp");
  std::ofstream(folder_.path() / "mcp" / "endpoint.json") << R"({"formatVersion":1})";
  EXPECT_EQ(answer(R"({"id":2,"method":"tools/call","params":{"name":"undo"}})"),
            R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"The VELMAR endpoint file is invalid.",)"
            R"("type":"text"}],"isError":true}})"
            "\n");
}

TEST_F(ProtocolTest, AnswersInOrderAndEndsWithZeroAtTheEndOfInput) {
  const Served served = serve("{\"id\":1,\"method\":\"ping\"}\n\n{\"method\":\"x\"}\n{\"id\":2,\"method\":\"ping\"}",
                              folder_.path());
  EXPECT_EQ(served.code, 0);
  EXPECT_EQ(served.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
  EXPECT_EQ(served.err, "");
  EXPECT_EQ(serve("", folder_.path()).code, 0);
}

TEST_F(ProtocolTest, OverlongLineIsAnsweredTooLargeAndServingGoesOn) {
  const std::string ping = R"({"id":1,"method":"ping"})";
  const std::string longest = ping + std::string(max_input_line_bytes - 1 - ping.size(), ' ') + "\n";
  const std::string too_long = ping + std::string(max_input_line_bytes - ping.size(), ' ') + "\n";
  const Served served = serve(longest + too_long + R"({"id":2,"method":"ping"})" "\n", folder_.path());
  EXPECT_EQ(served.code, 0);
  EXPECT_EQ(served.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
                        "{\"error\":{\"code\":-32600,\"message\":\"Request too large\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n"
                        "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST(ProtocolStartTest, UnresolvableFolderEndsWithOneBeforeReading) {
  std::istringstream in("{\"id\":1,\"method\":\"ping\"}\n");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_stdio_server(in, out, err, "0.16.2", Environment{}), 1);
  EXPECT_EQ(err.str(), "VELMAR MCP: the application data folder could not be resolved.\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(in.tellg(), 0);
}

// Serves `data` and then fails every further read or write with `error_number`; 0 fails writes
// by reporting fewer bytes written.
class FailingBuf : public std::streambuf {
 public:
  FailingBuf(std::string data, int error_number) : data_(std::move(data)), error_number_(error_number) {
    setg(data_.data(), data_.data(), data_.data() + data_.size());
  }

 protected:
  int_type underflow() override { throw std::system_error(error_number_, std::generic_category()); }
  std::streamsize xsputn(const char*, std::streamsize) override {
    if (error_number_ != 0) throw std::system_error(error_number_, std::generic_category());
    return 0;
  }

 private:
  std::string data_;
  int error_number_;
};

TEST(ProtocolStreamTest, ReadOrWriteFailureEndsWithOneAndOneLine) {
  TempFolder folder;
  const Environment environment{folder.path().string(), {}, {}};
  struct Row {
    std::string name;
    std::function<std::pair<int, std::string>()> run;
    std::string err;
  };
  const auto run = [&](std::streambuf& in_buf, std::streambuf& out_buf) {
    std::istream in(&in_buf);
    std::ostream out(&out_buf);
    std::ostringstream err;
    const int code = run_stdio_server(in, out, err, "0.16.2", environment);
    return std::pair(code, err.str());
  };
  {
    FailingBuf input("{\"id\":1,\"method\":\"ping\"}\n", EIO);
    std::stringbuf output;
    EXPECT_EQ(run(input, output), std::pair(1, std::string("VELMAR MCP: Input/output error\n")));
    EXPECT_EQ(output.str(), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");  // answered before the failure
  }
  for (const auto& [error_number, text] : {std::pair(EPIPE, "Broken pipe"), std::pair(0, "standard output could not be written")}) {
    std::stringbuf input("{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}\n");
    FailingBuf output("", error_number);
    EXPECT_EQ(run(input, output), std::pair(1, "VELMAR MCP: " + std::string(text) + "\n"));
  }
}

// A window whose bridge answers with a function of the tool name.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { start_window(); }
  void TearDown() override {
    if (server_) testing::wait_until_idle(*server_);
  }

  void start_window() {
    if (server_) testing::wait_until_idle(*server_);
    server_.reset();
    auto started = BridgeServer::start(handler_);
    ASSERT_TRUE(started.has_value());
    server_.emplace(std::move(*started));
    ASSERT_TRUE(write_endpoint(folder_.path(), server_->endpoint()).has_value());
  }

  std::string call(const std::string& params) {
    return serve(R"({"id":1,"method":"tools/call","params":)" + params + "}\n", folder_.path()).out;
  }

  static std::string result_text(const std::string& line) {
    return (*internal::parse_json(line))["result"]["content"][0]["text"].get<std::string>();
  }

  std::shared_ptr<RecordingHandler> handler_ = std::make_shared<RecordingHandler>(
      [](std::string_view method, const json&) -> support::Result<json> {
        if (method == "list_datasets") return json{{"b", {1, 2}}, {"a", json::object()}, {"c", json::array()}};
        if (method == "get_graph") return json("a \"graph\"");
        return support::fail(window_failure_code, "Nothing to undo.");
      });
  TempFolder folder_;
  std::optional<BridgeServer> server_;
};

TEST_F(WindowTest, ValuesArePrettyJsonAndFailuresTheWindowsText) {
  EXPECT_EQ(call(R"({"name":"list_datasets"})"),
            R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"a\": {},\n  \"b\": [\n    1,\n    2\n  ],\n)"
            R"(  \"c\": []\n}","type":"text"}],"isError":false}})"
            "\n");
  EXPECT_EQ(result_text(call(R"({"name":"get_graph"})")), R"("a \"graph\"")");
  EXPECT_EQ(call(R"({"name":"undo"})"),
            R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Nothing to undo.","type":"text"}],"isError":true}})"
            "\n");
}

TEST_F(WindowTest, ArgumentsReachTheWindowUnchanged) {
  (void)call(R"({"name":"undo","arguments":{"environment":"e","n":[1.5,null]}})");
  (void)call(R"({"name":"undo","arguments":"text"})");
  (void)call(R"({"name":"undo"})");
  const auto calls = handler_->calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], (std::pair<std::string, json>("undo", json{{"environment", "e"}, {"n", {1.5, nullptr}}})));
  EXPECT_EQ(calls[1].second, "text");
  EXPECT_EQ(calls[2].second, json::object());
}

TEST_F(WindowTest, RestartedWindowIsFoundByTheNextCall) {
  const Endpoint first = server_->endpoint();
  start_window();
  EXPECT_NE(server_->endpoint().port, first.port);
  EXPECT_EQ(result_text(call(R"({"name":"get_graph"})")), R"("a \"graph\"")");
  server_->stop();
  EXPECT_EQ(call(R"({"name":"get_graph"})"), R"({"id":1,"jsonrpc":"2.0","result":)" + not_running_result + "}\n");
}

}  // namespace
}  // namespace velmar::mcp
