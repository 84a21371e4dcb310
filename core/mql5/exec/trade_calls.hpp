#pragma once
// The trade-call record the run hands to the translation, and the reading of method calls on
// objects that are not of the program's own classes (the standard trade and information
// classes among them).
//   SymbolicValue v = eval_trade_call(executor, "CTrade", "Buy", call.args, call_span);
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "mql5/byte_span.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

enum class TradeCallKind : std::uint8_t {
  buy,
  sell,
  close,
  sell_to_close,  // a sell deal request that names a position
  buy_to_close,
  pending,
  modify,         // moves a stop or a target
  run_time_side,  // an order whose side is decided at run time
};

// An argument of a trade call and the code it was read from.
struct TradeArg {
  SymbolicValue value;
  ByteSpan span;
};

struct TradeCall {
  TradeCallKind kind = TradeCallKind::buy;
  SymbolicCond cond = SymbolicCond::constant(true);  // under which the call is reached
  ByteSpan span;
  std::optional<TradeArg> volume;
  std::optional<TradeArg> stop;
  std::optional<TradeArg> target;
};

// A method call on an object of class `class_name` (empty when unknown).
[[nodiscard]] SymbolicValue eval_trade_call(Mql5Executor& executor, std::string_view class_name,
                                            std::string_view method, const std::vector<Mql5Expr>& args,
                                            ByteSpan span);

}  // namespace velmar::mql5
