#pragma once
// The reasons that an argument refusal gives, in the wording of the record decoders
// ("invalid type: floating point `3.5`, expected u64"). Every such text of the dispatcher is
// written here and nowhere else.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace velmar::app {

// How a found value is named: "null", "boolean `true`", "integer `5`", "floating point `3.5`",
// "string \"x\"", "sequence", "map".
[[nodiscard]] std::string describe_found(const nlohmann::json& found);

// "invalid type: {found}, expected {expected}"
[[nodiscard]] std::string invalid_type(const nlohmann::json& found, std::string_view expected);
// "invalid value: {found}, expected {expected}", for an integer outside the expected width.
[[nodiscard]] std::string invalid_value(const nlohmann::json& found, std::string_view expected);

}  // namespace velmar::app
