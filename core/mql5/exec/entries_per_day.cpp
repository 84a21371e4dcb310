#include "mql5/exec/entries_per_day.hpp"

namespace velmar::mql5 {

EntriesPerDay extract_entries_per_day(const SymbolicCond& cond) { return EntriesPerDay{cond, std::nullopt}; }

std::vector<TradeCall> day_limits_of_buys(const std::vector<TradeCall>& calls,
                                          std::vector<std::optional<std::uint32_t>>& limits) {
  std::vector<TradeCall> buys;
  for (const TradeCall& call : calls) {
    if (call.kind != TradeCallKind::buy) continue;
    EntriesPerDay found = extract_entries_per_day(call.cond);
    limits.push_back(found.limit);
    TradeCall buy = call;
    buy.cond = std::move(found.remaining);
    buys.push_back(std::move(buy));
  }
  return buys;
}

}  // namespace velmar::mql5
