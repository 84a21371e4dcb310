#pragma once
// nlohmann::json::parse(text, nullptr, false) with a faster road for plain text: numbers read by
// std::from_chars and every value built in place. The road covers JSON whose strings are printable
// ASCII without escapes and whose numbers are in range; any other text, valid or not, goes to
// nlohmann, so the value (a discarded one for text that is not JSON) is always the one it gives.
//   Json args = parse_json_or_discarded(R"({"closes":[1.5,2]})");
//   if (args.is_discarded()) ...
#include <optional>
#include <string_view>

#include "support/json.hpp"

namespace velmar::support {

// The value nlohmann::json::parse(text, nullptr, false) gives.
[[nodiscard]] Json parse_json_or_discarded(std::string_view text);

// The value of `text` when the fast road covers it whole, else nullopt.
[[nodiscard]] std::optional<Json> quick_parse_json(std::string_view text);

}  // namespace velmar::support
