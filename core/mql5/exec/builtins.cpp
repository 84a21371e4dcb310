#include "mql5/exec/builtins.hpp"

#include <algorithm>
#include <string>

#include "mql5/value/value_equality.hpp"

namespace velmar::mql5 {

const IndicatorFunction* find_indicator_function(std::string_view name) {
  const auto* found = std::ranges::find(INDICATOR_FUNCTIONS, name, &IndicatorFunction::name);
  return found != INDICATOR_FUNCTIONS.end() ? found : nullptr;
}

bool makes_indicator_handle(std::string_view name) {
  return name == custom_indicator || find_indicator_function(name) != nullptr;
}

std::vector<std::int64_t> matching_handles(
    const std::vector<std::pair<Shared<IndicatorCall>, std::int64_t>>& handles, const IndicatorCall& call) {
  std::vector<std::int64_t> positions;
  for (const auto& [handle, position] : handles) {
    if (indicator_handle_eq(*handle, call)) positions.push_back(position);
  }
  return positions;
}

SymbolicValue call_builtin(Mql5Executor&, std::string_view name, const std::vector<Mql5Expr>&, ByteSpan) {
  return SymbolicValue::unknown(ReasonKind::unknown_function, std::string(name) + "()");
}

SymbolicValue point_size_value(Mql5Executor&, bool digits, ByteSpan) {
  return SymbolicValue::unknown(ReasonKind::unknown_function, digits ? "Digits()" : "Point()");
}

}  // namespace velmar::mql5
