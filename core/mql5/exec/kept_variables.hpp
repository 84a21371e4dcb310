#pragma once
// Which variables the tick handlers keep from one tick to the next: the globals and member
// fields that a tick handler, or a function one of them calls, assigns.
//   NameSet kept = find_kept_variables(executor);  // {"count", "level"}
#include <array>
#include <string_view>

#include "mql5/value/value_walks.hpp"

namespace velmar::mql5 {

class Mql5Executor;

// The handlers of a tick or an event; only OnTick and OnTimer are run.
inline constexpr std::array<std::string_view, 6> tick_handlers = {
    "OnTick", "OnTimer", "OnTrade", "OnTradeTransaction", "OnChartEvent", "OnBookEvent",
};

// The names assigned by the tick handlers, and by every function they reach through calls, that
// are globals or member fields of the program's classes and structures.
[[nodiscard]] NameSet find_kept_variables(const Mql5Executor& executor);

}  // namespace velmar::mql5
