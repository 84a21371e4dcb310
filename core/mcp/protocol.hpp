#pragma once
// The MCP server of the --mcp process: JSON-RPC 2.0 on standard input and output, one JSON text
// a line, with tools/call relayed to the window over the bridge.
//   std::istringstream in(R"({"id":1,"method":"ping"})" "\n");
//   std::ostringstream out, err;
//   int code = run_stdio_server(in, out, err, "0.16.2", Environment::of_process());
//   // code 0; out holds {"id":1,"jsonrpc":"2.0","result":{}} and a line feed
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mcp/bridge.hpp"
#include "mcp/endpoint.hpp"
#include "support/coded_error.hpp"

namespace velmar::mcp {

// Longest line read from standard input, line feed included; longer lines are answered
// "Request too large" and their bytes dropped.
inline constexpr std::size_t max_input_line_bytes = max_line_bytes;

// What answering a line needs besides the line.
struct ProtocolContext {
  std::string version;           // serverInfo.version
  std::filesystem::path folder;  // the endpoint folder
  ClientTimes times;
};

// {"error":{"code":…,"message":…},"id":…,"jsonrpc":"2.0"}
[[nodiscard]] nlohmann::json error_response(const nlohmann::json& id, int code, std::string_view message);
// {"id":…,"jsonrpc":"2.0","result":…}
[[nodiscard]] nlohmann::json result_response(const nlohmann::json& id, nlohmann::json result);
// {"content":[{"text":…,"type":"text"}],"isError":…}
[[nodiscard]] nlohmann::json tool_call_result(std::string_view text, bool is_error);
// Two-space indented JSON text, keys in ascending order; a bare string keeps its quotes.
[[nodiscard]] support::Result<std::string> pretty_json_text(const nlohmann::json& value);

// Reads the endpoint file anew and opens a confirmed bridge connection.
[[nodiscard]] support::Result<BridgeClient> connect_from_endpoint_file(const std::filesystem::path& folder,
                                                                       const ClientTimes& times);
// One call on a fresh connection, which is closed afterwards in every case.
[[nodiscard]] support::Result<nlohmann::json> call_tool_over_bridge(BridgeClient client, std::string_view name,
                                                                    const nlohmann::json& arguments);

// The response to one input line (without its line feed), or nothing for a blank line or a
// notification.
[[nodiscard]] std::optional<nlohmann::json> answer_line(std::string_view line, const ProtocolContext& context);

// Serves lines until the input ends (0) or reading the input or writing the output fails (1,
// after one "VELMAR MCP: {error}" line on `err`). An unresolvable endpoint folder gives 1 at once.
[[nodiscard]] int run_stdio_server(std::istream& in, std::ostream& out, std::ostream& err, std::string_view version,
                                   const Environment& environment, const ClientTimes& times = {});

}  // namespace velmar::mcp
