#include "mcp/protocol.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <istream>
#include <ostream>
#include <streambuf>
#include <system_error>
#include <utility>

#include "mcp/internal/json_io.hpp"
#include "mcp/internal/unique_fd.hpp"
#include "mcp/tools.hpp"
#include "support/text.hpp"

namespace velmar::mcp {
namespace {

using nlohmann::json;
using support::fail;
using support::Result;

constexpr int parse_error = -32700;
constexpr int invalid_request = -32600;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;

constexpr std::array<std::string_view, 3> protocol_versions{"2025-11-25", "2025-06-18", "2024-11-05"};

constexpr std::string_view instructions =
    "VELMAR is a visual backtesting IDE. Strategies are graphs: Price Series (the closes of the chosen dataset) or "
    "Candles (its whole candles, for indicators that need highs, lows or volume such as official.atr@1 or "
    "official.stochastic_k@1, connected through their candles port) -> indicators such as official.rsi@1 or "
    "official.sma@1 -> arithmetic between series when a rule needs it (official.add@1, official.multiply_by@1 and "
    "others, which refuse mixing units such as a price and an RSI) -> conditions (outputs of type condition, for "
    "example official.cross_above_level@1, or official.time_between@1 for a time of day in UTC) -> "
    "strategy.long_entry@1 and optionally strategy.long_exit@1. Long entry also takes a price on its stop and "
    "target inputs, such as official.session_low@1, for exits at a price level. Call list_node_types first and use "
    "only kinds and ports listed there. Every edit is shown live to the owner and can be undone. run_backtest is a "
    "historical simulation on the owner's imported data: report its metrics with their limits (fewer than 30 "
    "trades is a low sample) and never present them as expected future returns.";

constexpr std::string_view startup_failure = "VELMAR MCP: the application data folder could not be resolved.";

struct Request {
  const json& id;
  const json& params;  // null when absent
};

// The member of params when params is an object holding it as a string; else the empty text.
std::string string_param(const json& params, std::string_view key) {
  const json* value = internal::member(params, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

json answer_ping(const Request& request, const ProtocolContext&) { return result_response(request.id, json::object()); }

json answer_initialize(const Request& request, const ProtocolContext& context) {
  const std::string asked = string_param(request.params, "protocolVersion");
  const bool supported = std::ranges::find(protocol_versions, asked) != protocol_versions.end();
  const json server_info{{"name", "velmar"}, {"title", "VELMAR"}, {"version", context.version}};
  return result_response(request.id, json{
                                          {"protocolVersion", supported ? asked : std::string(protocol_versions[0])},
                                          {"capabilities", {{"tools", {{"listChanged", false}}}}},
                                          {"serverInfo", server_info},
                                          {"instructions", instructions},
                                      });
}

json answer_tools_list(const Request& request, const ProtocolContext&) {
  return result_response(request.id, json{{"tools", tool_descriptors()}});
}

json tool_result_from_window(std::string_view name, const json& arguments, const ProtocolContext& context) {
  auto client = connect_from_endpoint_file(context.folder, context.times);
  if (!client) return tool_call_result(client.error().message, true);
  const auto value = call_tool_over_bridge(std::move(*client), name, arguments);
  if (!value) return tool_call_result(value.error().message, true);
  const auto text = pretty_json_text(*value);
  return text ? tool_call_result(*text, false) : tool_call_result(text.error().message, true);
}

json answer_tools_call(const Request& request, const ProtocolContext& context) {
  const std::string name = string_param(request.params, "name");
  if (!is_known_tool(name)) return error_response(request.id, invalid_params, "Unknown tool: " + name);
  const json* arguments = internal::member(request.params, "arguments");
  return result_response(request.id, tool_result_from_window(name, arguments ? *arguments : json::object(), context));
}

using MethodAnswer = json (*)(const Request&, const ProtocolContext&);

constexpr std::array<std::pair<std::string_view, MethodAnswer>, 4> methods{{
    {"ping", answer_ping},
    {"initialize", answer_initialize},
    {"tools/list", answer_tools_list},
    {"tools/call", answer_tools_call},
}};

enum class InputLine { line, too_large, end };

// The next line of standard input without its line feed; bytes past the limit are dropped.
Result<InputLine> read_input_line(std::streambuf& in, std::string& line) {
  line.clear();
  bool any = false;
  bool too_large = false;
  try {
    for (int c = in.sbumpc(); c != std::char_traits<char>::eof(); c = in.sbumpc()) {
      any = true;
      if (c == '\n') break;
      if (too_large) continue;
      if (line.size() + 1 >= max_input_line_bytes) {  // no room left for the line feed
        too_large = true;
        line.clear();
        continue;
      }
      line.push_back(static_cast<char>(c));
    }
  } catch (const std::system_error& error) {
    return fail("stdin", error.code().message());
  } catch (const std::exception& error) {
    return fail("stdin", error.what());
  }
  if (!any) return InputLine::end;
  return too_large ? InputLine::too_large : InputLine::line;
}

Result<void> write_output(std::streambuf& out, std::string_view text) {
  errno = 0;
  try {
    const auto size = static_cast<std::streamsize>(text.size());
    if (out.sputn(text.data(), size) == size && out.pubsync() == 0) return {};
  } catch (const std::system_error& error) {
    return fail("stdout", error.code().message());
  } catch (const std::exception& error) {
    return fail("stdout", error.what());
  }
  return fail("stdout", errno != 0 ? internal::system_text(errno) : "standard output could not be written");
}

int report_failure(std::ostream& err, const support::CodedError& error) {
  err << "VELMAR MCP: " << error.message << '\n' << std::flush;
  return 1;
}

}  // namespace

json error_response(const json& id, int code, std::string_view message) {
  return json{{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

json result_response(const json& id, json result) {
  return json{{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

json tool_call_result(std::string_view text, bool is_error) {
  return json{{"content", json::array({{{"text", text}, {"type", "text"}}})}, {"isError", is_error}};
}

Result<std::string> pretty_json_text(const json& value) { return internal::pretty_json(value); }

Result<BridgeClient> connect_from_endpoint_file(const std::filesystem::path& folder, const ClientTimes& times) {
  VELMAR_TRY(const Endpoint endpoint, read_endpoint(folder));
  return BridgeClient::connect(endpoint, times);
}

Result<json> call_tool_over_bridge(BridgeClient client, std::string_view name, const json& arguments) {
  auto value = client.call(name, arguments);
  client.close();
  return value;
}

std::optional<json> answer_line(std::string_view line, const ProtocolContext& context) {
  if (!support::is_valid_utf8(line)) return error_response(nullptr, parse_error, "Parse error: invalid UTF-8");
  const std::string_view text = support::trim_white_space(line);
  if (text.empty()) return std::nullopt;
  const auto value = internal::parse_json(text);
  if (!value) return error_response(nullptr, parse_error, "Parse error");
  if (value->is_array()) return error_response(nullptr, invalid_request, "Batches are not supported");
  const json* id = internal::member(*value, "id");
  if (!id || !(id->is_number() || id->is_string())) return std::nullopt;
  const json* params = internal::member(*value, "params");
  const json no_params;
  const Request request{*id, params ? *params : no_params};
  const json* method = internal::member(*value, "method");
  if (!method || !method->is_string()) return error_response(*id, invalid_request, "Invalid request");
  const auto& name = method->get_ref<const std::string&>();
  const auto it = std::ranges::find(methods, name, [](const auto& entry) { return entry.first; });
  if (it == methods.end()) return error_response(*id, method_not_found, "Method not found: " + name);
  return it->second(request, context);
}

int run_stdio_server(std::istream& in, std::ostream& out, std::ostream& err, std::string_view version,
                     const Environment& environment, const ClientTimes& times) {
  auto folder = endpoint_dir(environment);
  if (!folder) {
    err << startup_failure << '\n' << std::flush;
    return 1;
  }
  const ProtocolContext context{std::string(version), std::move(*folder), times};
  std::string line;
  for (;;) {
    const auto read = read_input_line(*in.rdbuf(), line);
    if (!read) return report_failure(err, read.error());
    if (*read == InputLine::end) return 0;
    const auto answer = *read == InputLine::too_large
                            ? std::optional(error_response(nullptr, invalid_request, "Request too large"))
                            : answer_line(line, context);
    if (!answer) continue;
    // Answers hold parsed values and fixed texts only, which the writer always accepts.
    const auto text = internal::json_line(*answer);
    if (!text) return report_failure(err, text.error());
    if (const auto written = write_output(*out.rdbuf(), *text); !written) return report_failure(err, written.error());
  }
}

}  // namespace velmar::mcp
