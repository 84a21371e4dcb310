#pragma once
// The one place where the MCP side reads and writes JSON text.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace velmar::mcp::internal {

enum class DuplicateKeys { allowed, refused };

// One JSON text with nothing but JSON white space after it, nested at most 128 levels deep, no
// byte-order mark; nothing when the text is anything else. With duplicates allowed, the last
// value of a key wins.
[[nodiscard]] std::optional<nlohmann::json> parse_json(std::string_view text,
                                                       DuplicateKeys duplicates = DuplicateKeys::allowed);

// Compact JSON text, object keys in ascending byte order.
[[nodiscard]] std::string compact_json(const nlohmann::json& value);

// Compact JSON text followed by a line feed.
[[nodiscard]] std::string json_line(const nlohmann::json& value);

// Two-space indented JSON text: one member a line, ": " after keys, keys in ascending byte order.
[[nodiscard]] std::string pretty_json(const nlohmann::json& value);

// A compact JSON object whose members keep the order given.
[[nodiscard]] std::string ordered_record_json(
    std::initializer_list<std::pair<std::string_view, nlohmann::json>> members);

// The member `key` of an object, or nullptr when `value` is no object or lacks the key.
[[nodiscard]] const nlohmann::json* member(const nlohmann::json& value, std::string_view key);

}  // namespace velmar::mcp::internal
