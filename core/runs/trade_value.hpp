#pragma once
// The trade objects of a report: each field walked once in key order, for the JSON value and for
// writers that stream the trades.
//   report["trades"] = collect_trade_values(result.trades, open_times);
//   for_each_trade_field(trade, open_times, [&](std::string_view key, auto value) { ... });
#include <cstdint>
#include <span>
#include <string_view>

#include "simulation/simulation.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// Calls field(key, value) for every field of a trade object in ascending key order. A value is a
// std::uint64_t (a bar or bar count), an std::int64_t (an open time), a double (written as null
// when not finite) or a std::string_view (the exit reason).
template <class Field>
void for_each_trade_field(const simulation::SimTrade& t, std::span<const std::int64_t> open_times, Field&& field) {
  const support::Json reason = simulation::exit_reason_value(t.exit_reason);
  field("barsHeld", std::uint64_t{t.exit_bar - t.entry_bar + 1});
  field("entryBar", std::uint64_t{t.entry_bar});
  field("entryPrice", t.entry_price);
  field("entryTime", std::int64_t{open_times[t.entry_bar]});
  field("exitBar", std::uint64_t{t.exit_bar});
  field("exitPrice", t.exit_price);
  field("exitReason", std::string_view(reason.get_ref<const std::string&>()));
  field("exitTime", std::int64_t{open_times[t.exit_bar]});
  field("fees", t.fees);
  field("netPnl", t.net_result());
  field("quantity", t.quantity);
  field("returnPct", t.return_pct());
}

// One trade object of a report, with the open times of its bars.
[[nodiscard]] support::Json trade_value(const simulation::SimTrade& trade, std::span<const std::int64_t> open_times);
// The trade objects in trade order.
[[nodiscard]] support::Json collect_trade_values(std::span<const simulation::SimTrade> trades,
                                                 std::span<const std::int64_t> open_times);

}  // namespace velmar::runs
