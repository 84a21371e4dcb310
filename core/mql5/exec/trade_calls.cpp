#include "mql5/exec/trade_calls.hpp"

#include <string>

namespace velmar::mql5 {

SymbolicValue eval_trade_call(Mql5Executor&, std::string_view, std::string_view method, const std::vector<Mql5Expr>&,
                              ByteSpan) {
  return SymbolicValue::unknown(ReasonKind::unknown_function, std::string(method) + "()");
}

}  // namespace velmar::mql5
