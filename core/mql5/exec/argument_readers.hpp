#pragma once
// Readers that turn MQL5 arguments into the run's own terms: a date rebuilt from the fields of
// a date structure, a timeframe, an order type, and the functions that read the program's own
// orders, deals and positions.
//   timeframe_arg(SymbolicValue::named_constant("PERIOD_H4"));      // 240 minutes
//   order_type_of(SymbolicValue::named_constant("OP_BUYLIMIT"));  // TradeCallKind::pending
#include <string_view>

#include "mql5/exec/trade_calls.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/market_args.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

// The moment that the fields year, mon, day, hour, min and sec of the structure make.
[[nodiscard]] SymbolicValue date_part(Mql5Executor& executor, const Mql5Expr& structure);

[[nodiscard]] TimeframeArg timeframe_arg(const SymbolicValue& value);

// Buy, sell, pending (another order type) or run-time side.
[[nodiscard]] TradeCallKind order_type_of(const SymbolicValue& value);

// The name begins with Position, Order, Deal, HistoryDeal, HistoryOrder or HistorySelect.
[[nodiscard]] bool is_trade_state_function(std::string_view name);

}  // namespace velmar::mql5
