#pragma once
// nlohmann::json::parse(text, nullptr, false), and the strict reader's parse_json, with a faster
// road for plain text: numbers read by std::from_chars and every value built in place. The road
// covers JSON whose strings are printable ASCII without escapes, whose numbers are in range and
// which nests at most 64 levels; any other text, valid or not, goes to the full parser, so the
// value (or its failure) is always the one that parser gives.
//   Json args = parse_json_or_discarded(R"({"closes":[1.5,2]})");
//   if (args.is_discarded()) ...
//   auto call = parse_json_quick(body);   // parse_json(body): at most 128 levels, line and column
#include <optional>
#include <string_view>

#include "support/json.hpp"
#include "support/json_reader.hpp"

namespace velmar::support {

// The value nlohmann::json::parse(text, nullptr, false) gives.
[[nodiscard]] Json parse_json_or_discarded(std::string_view text);

// The value parse_json(text) gives (later keys win; the default depth limit of 128).
[[nodiscard]] JsonResult<Json> parse_json_quick(std::string_view text);

// The value of `text` when the fast road covers it whole, else nullopt; nlohmann's value
// (the integer 0 for "-0").
[[nodiscard]] std::optional<Json> quick_parse_json(std::string_view text);

}  // namespace velmar::support
