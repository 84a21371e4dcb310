#pragma once
// The 15 tools an AI client sees: their descriptors for tools/list and the name check that both
// the --mcp process and the window apply before a call goes further.
//   nlohmann::json tools = tool_descriptors();  // array, in table order
//   if (!is_known_tool(name)) ...               // exact, case-sensitive
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmar::mcp {

// Host of the exchange's public data archive, named in the download tool's description.
inline constexpr std::string_view binance_archive_host = "data.binance.vision";

// The array of the 15 tool descriptors, built anew on each call.
[[nodiscard]] nlohmann::json tool_descriptors();

// True when the name is exactly one of the 15 tool names.
[[nodiscard]] bool is_known_tool(std::string_view name);

}  // namespace velmar::mcp
