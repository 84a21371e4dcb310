#pragma once
// The daily entry limit a buy's condition may hold: the comparisons of the count of the day's
// entries with a number, taken out of the condition.
//   EntriesPerDay found = extract_entries_per_day(call.cond);
//   if (found.limit) settings.max_entries_per_day = *found.limit;
#include <cstdint>
#include <optional>
#include <vector>

#include "mql5/exec/trade_calls.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

struct EntriesPerDay {
  SymbolicCond remaining;
  std::optional<std::uint32_t> limit;  // 1 to 1000
};

[[nodiscard]] EntriesPerDay extract_entries_per_day(const SymbolicCond& cond);

// Every buy with the limit taken out of its condition, in order; the limits go to `limits`.
[[nodiscard]] std::vector<TradeCall> day_limits_of_buys(const std::vector<TradeCall>& calls,
                                                        std::vector<std::optional<std::uint32_t>>& limits);

}  // namespace velmar::mql5
