#pragma once
// The two node kinds that close a strategy graph, Long entry and Long exit: their kind ids,
// the Long entry's risk params and the catalog entries that describe both to the editor.
//   auto params = entry_risk_params();          // the eight ParamSpecs, stop_loss_pct first
//   auto entries = strategy_node_definitions(); // [Long entry, Long exit] as catalog JSON
#include <string_view>
#include <vector>

#include "composition/definition.hpp"
#include "support/json.hpp"

namespace velmar::strategy {

inline constexpr std::string_view kLongEntryKind = "strategy.long_entry@1";
inline constexpr std::string_view kLongExitKind = "strategy.long_exit@1";

// The Long entry's eight number params, built anew on each call.
[[nodiscard]] std::vector<composition::ParamSpec> entry_risk_params();

// The catalog objects of Long entry and Long exit, in that order.
[[nodiscard]] std::vector<support::Json> strategy_node_definitions();

}  // namespace velmar::strategy
