#pragma once
// The daily entry limit a buy's condition may hold: the first comparison of the count of the
// day's entries with a number that caps it at 1 to 1000, taken out of the condition.
//   EntriesPerDay found = extract_entries_per_day(call.cond);
//   if (found.limit) settings.max_entries_per_day = found.limit->entries;
#include <cstdint>
#include <optional>
#include <vector>

#include "mql5/exec/trade_calls.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

struct DayEntryLimit {
  std::uint32_t entries = 0;  // 1 to 1000
  CondSpan span;              // the comparison that gave it
  bool utc = false;           // the code's day starts at midnight UTC, else on the trade server's clock

  friend bool operator==(const DayEntryLimit&, const DayEntryLimit&) = default;
};

struct EntriesPerDay {
  SymbolicCond remaining;  // the condition without that comparison; the whole condition when none
  std::optional<DayEntryLimit> limit;
};

[[nodiscard]] EntriesPerDay extract_entries_per_day(const SymbolicCond& cond);

// Every buy with the limit taken out of its condition, in order; the limits go to `limits`.
[[nodiscard]] std::vector<TradeCall> day_limits_of_buys(const std::vector<TradeCall>& calls,
                                                        std::vector<std::optional<DayEntryLimit>>& limits);

}  // namespace velmar::mql5
