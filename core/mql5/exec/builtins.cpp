#include "mql5/exec/builtins.hpp"

#include <algorithm>
#include <string>

namespace velmar::mql5 {

const IndicatorFunction* find_indicator_function(std::string_view name) {
  const auto* found = std::ranges::find(INDICATOR_FUNCTIONS, name, &IndicatorFunction::name);
  return found != INDICATOR_FUNCTIONS.end() ? found : nullptr;
}

bool makes_indicator_handle(std::string_view name) {
  return name == custom_indicator || find_indicator_function(name) != nullptr;
}

SymbolicValue call_builtin(Mql5Executor&, std::string_view name, const std::vector<Mql5Expr>&, ByteSpan) {
  return SymbolicValue::unknown(ReasonKind::unknown_function, std::string(name) + "()");
}

SymbolicValue point_size_value(Mql5Executor&, bool digits, ByteSpan) {
  return SymbolicValue::unknown(ReasonKind::unknown_function, digits ? "Digits()" : "Point()");
}

}  // namespace velmar::mql5
