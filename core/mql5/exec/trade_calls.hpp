#pragma once
// The trade-call record the run hands to the translation, the reading of method calls on
// objects that are not of the program's own classes (the standard trade and information
// classes among them), and the symbol a call names.
//   SymbolicValue v = eval_trade_call(executor, "CTrade", "Buy", call.args, call_span);
//   symbol_arg(SymbolicValue::named_constant("_Symbol"));  // the chart's symbol
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "mql5/byte_span.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/market_args.hpp"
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

// Notes a market buy or sell; while recording, appends the call under the path conditions of
// every frame and `call.cond`, the call's own condition, unless together they fold to false.
void record_trade_call(Mql5Executor& executor, TradeCall call);

// A method call on an object of class `class_name` (empty when unknown).
[[nodiscard]] SymbolicValue eval_trade_call(Mql5Executor& executor, std::string_view class_name,
                                            std::string_view method, const std::vector<Mql5Expr>& args,
                                            ByteSpan span);

// 0, "", NULL and _Symbol name the chart's symbol, another text that symbol; anything else is
// decided at run time.
[[nodiscard]] SymbolArg symbol_arg(const SymbolicValue& value);

}  // namespace velmar::mql5
