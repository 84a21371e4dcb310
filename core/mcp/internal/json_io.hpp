#pragma once
// The one place where the MCP side reads and writes JSON text, over core/support's strict reader
// and canonical writers.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/coded_error.hpp"

namespace velmar::mcp::internal {

enum class DuplicateKeys { allowed, refused };

// One JSON text with nothing but JSON white space after it, nested at most 128 levels deep, no
// byte-order mark, no number too large for a double; nothing when the text is anything else.
// With duplicates allowed, the last value of a key wins.
[[nodiscard]] std::optional<nlohmann::json> parse_json(std::string_view text,
                                                       DuplicateKeys duplicates = DuplicateKeys::allowed);

// The writers fail ("json_write") only for a non-finite number or a string that is not UTF-8,
// which nothing parsed by parse_json holds.

// Compact JSON text, object keys in ascending byte order.
[[nodiscard]] support::Result<std::string> compact_json(const nlohmann::json& value);

// Compact JSON text followed by a line feed.
[[nodiscard]] support::Result<std::string> json_line(const nlohmann::json& value);

// Two-space indented JSON text: one member a line, ": " after keys, keys in ascending byte order.
[[nodiscard]] support::Result<std::string> pretty_json(const nlohmann::json& value);

// A compact JSON object whose members keep the order given.
[[nodiscard]] support::Result<std::string> ordered_record_json(
    std::initializer_list<std::pair<std::string_view, nlohmann::json>> members);

// The member `key` of an object, or nullptr when `value` is no object or lacks the key.
[[nodiscard]] const nlohmann::json* member(const nlohmann::json& value, std::string_view key);

}  // namespace velmar::mcp::internal
