/*
 * Answers small questions about evaluated arguments, and builds the current ask and bid as price
 * series at shift 0.
 */
#include "mql5/exec/builtin_arguments.hpp"

#include "mql5/exec/internal/evaluation.hpp"

namespace velmar::mql5 {

using V = SymbolicValue;

SymbolicValue arg_value(const std::vector<SymbolicValue>& args, std::size_t i) {
  return i < args.size() ? args[i] : V();
}

// The operator takes two operands, so a 0 fills the second: floor of x becomes floor(x, 0). A
// missing argument enters as Unset.
SymbolicValue unary_math(std::string_view op, const std::vector<SymbolicValue>& args) {
  return internal::apply_operator(op, arg_value(args, 0), V::number(0));
}

// Other named constants are not counts to the end, and neither is 0.
bool is_negative_or_whole_array(const SymbolicValue& value) {
  if (const auto* n = value.as<V::Number>()) return n->value < 0;
  const auto* k = value.as<V::NamedConstant>();
  return k != nullptr && *k->name == "WHOLE_ARRAY";
}

bool all_reasons_open_positions(const UnknownReasons& reasons) { return reasons.all_of_kind(ReasonKind::open_positions); }

SymbolicValue ask_of_symbol(const SymbolArg& symbol) {
  return SymbolicSeries(SymbolicSeries::Price{TimeframeArg::chart(), symbol, 0, PriceField::ask});
}

SymbolicValue bid_of_symbol(const SymbolArg& symbol) {
  return SymbolicSeries(SymbolicSeries::Price{TimeframeArg::chart(), symbol, 0, PriceField::bid});
}

}  // namespace velmar::mql5
