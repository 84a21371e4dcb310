/*
 * Describes the Long entry and Long exit nodes as catalog data: their inputs, number parameters
 * and documentation. Static tables hold the content, and small converters turn them into Json when
 * strategy_node_definitions is called. Nothing here runs a strategy; the texts only state the
 * trading rules, so they have to be kept in step with the simulation by hand.
 */
#include "strategy/strategy_nodes.hpp"

#include <string>

namespace velmar::strategy {

namespace {

using composition::NumberParam;
using composition::ParamSpec;
using support::Json;

struct PortRow {
  const char* id;
  const char* label;
  const char* type;
};

// The ids must match the port names accepted by check_strategy_node_inputs, which keeps its own
// list. A port added only here would appear in the catalog, yet connecting it would give
// "unknown_port".
constexpr PortRow kEntryPorts[] = {
    {"signal", "condition", "condition"},
    {"stop", "stop level", "series"},
    {"target", "target level", "series"},
};
constexpr PortRow kExitPorts[] = {{"signal", "condition", "condition"}};

struct ParamRow {
  const char* id;
  const char* label;
  NumberParam number;
};

// In the rows whose label gives 0 a meaning, such as off or no limit, the numbers start with 0, so
// those rules are inactive until set. Position size starts at 100 and goes no lower than 1. The
// row order is the order of the returned parameters.
const ParamRow kEntryParams[] = {
    {"stop_loss_pct", "Stop loss (%, 0 = off)", {0, 0, 99, 0.01}},
    {"trailing_stop_pct", "Trailing stop (%, 0 = off)", {0, 0, 99, 0.01}},
    {"take_profit_pct", "Take profit (%, 0 = off)", {0, 0, 10'000, 0.01}},
    {"take_profit_r", "Take profit (multiples of the risk, 0 = off)", {0, 0, 10'000, 0.01}},
    {"time_exit_bars", "Time exit (bars, 0 = off)", {0, 0, 100'000, 1}},
    {"max_entries_per_day", "Entries per day (0 = no limit)", {0, 0, 1'000, 1}},
    {"day_utc_offset", "Day starts at (UTC offset, hours)", {0, -12, 14, 0.5}},
    {"position_size_pct", "Position size (% of cash)", {100, 1, 100, 0.01}},
};

struct Texts {
  const char* description;
  composition::Documentation docs;
};

// The docs strings fill Documentation by position, so swapping two would still compile, and a lost
// comma would join neighbours into one. For the take profit rule described here, an entry at 100
// with a stop at 95 and a multiple of 1.5 gives a target of 107.5.
const Texts kEntryTexts = {
    "Buys at the next open when the connected condition is true at a close and no position is open. Holds the risk "
    "rules of the backtest. A price connected to stop level or target level fixes that exit for the trade.",
    {"Condition true at the close of bar t and no open position -> buy at the open of bar t+1, paying slippage and the "
     "fee. Stop loss, trailing stop and take profit percentages are measured from the effective entry price. A "
     "connected stop level or target level is read at the close of bar t and stays fixed for the trade. A take profit "
     "in multiples of the risk is the entry price plus that multiple of the distance from the entry price down to the "
     "stop. When a bar touches both a stop and the target, the stop is assumed first. Entries per day counts filled "
     "entries from midnight on the chosen UTC offset.",
     "Trading starts after the largest warmup of the entry and exit conditions and the connected levels.",
     "An unknown condition (warmup or a gap) never opens or closes a position. An entry whose stop level is unknown or "
     "not below the open, or whose target level is unknown or not above the open, is refused and counted as rejected.",
     "Close crosses above the session high -> Long entry with the session low as stop level and a take profit of "
     "1.5 times the risk."},
};

const Texts kExitTexts = {
    "Sells the open position at the next open when the connected condition is true at a close. Optional: stops, "
    "targets and time exits also close positions.",
    {"Condition true at the close of bar t with an open position -> sell at the open of bar t+1, receiving the price "
     "minus slippage and paying the fee.",
     "Trading starts after the largest warmup of the entry and exit conditions.",
     "An unknown condition (warmup or a gap) never opens or closes a position.", "RSI crosses below 70 -> Long exit."},
};

template <std::size_t N>
Json ports_value(const PortRow (&ports)[N]) {
  // Starting from an explicit array keeps the result an array even if nothing is added.
  Json out = Json::array();
  for (const auto& port : ports) out.push_back({{"id", port.id}, {"label", port.label}, {"type", port.type}});
  return out;
}

Json params_value(const std::vector<ParamSpec>& params) {
  Json out = Json::array();
  for (const auto& param : params) out.push_back(param.to_value());
  return out;
}

// Outputs are always an empty array: strategy nodes end a graph, and no other node can read from
// them.
Json catalog_entry(std::string_view kind, const char* label, Json inputs, Json params, const Texts& texts) {
  return {{"kind", kind},
          {"label", label},
          {"category", "simulation"},
          {"description", texts.description},
          {"inputs", std::move(inputs)},
          {"outputs", Json::array()},
          {"params", std::move(params)},
          {"executable", true},
          {"documentation", texts.docs.to_value()}};
}

}  // namespace

// The catalog entry below is built from this same list, so a row changed in the table reaches the
// catalog and direct callers alike.
std::vector<ParamSpec> entry_risk_params() {
  std::vector<ParamSpec> params;
  for (const auto& row : kEntryParams) params.push_back(ParamSpec{row.id, row.label, row.number});
  return params;
}

std::vector<Json> strategy_node_definitions() {
  return {catalog_entry(kLongEntryKind, "Long entry", ports_value(kEntryPorts), params_value(entry_risk_params()),
                        kEntryTexts),
          catalog_entry(kLongExitKind, "Long exit", ports_value(kExitPorts), Json::array(), kExitTexts)};
}

}  // namespace velmar::strategy
