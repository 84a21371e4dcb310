#pragma once
// The operations that yield values: arithmetic with folding of what is known, the choice where
// two paths of the code meet, simplification under a known condition, the cases of a choice,
// the series of a kept value and the seconds of the day.
//   SymbolicValue x = binary_value("+", SymbolicValue::number(2), SymbolicValue::number(3));  // 5
//   SymbolicValue y = select_value(cond, x, SymbolicValue());                                // x
//   for (const ValueCase& c : value_cases(choice)) use(c.cond, c.value);
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// A choice built by select_value larger than this becomes unknown.
inline constexpr std::uint64_t max_select_size = 300;

// The operator binary_value folds that has this text: "+", "-", "*", "/", "%", "&", "|", "^", "<<",
// ">>", "max", "min", "abs", "pow", "ceil", "sqrt", "round", "floor".
[[nodiscard]] std::optional<CalcOp> named_operator(std::string_view text);

// One operator or math function applied to two values (the one-operand functions read the left).
[[nodiscard]] SymbolicValue binary_value(CalcOp op, const SymbolicValue& left, const SymbolicValue& right);

// The value where two paths meet: `then_value` where the condition holds, else `else_value`.
[[nodiscard]] SymbolicValue select_value(const SymbolicCond& cond, const SymbolicValue& then_value,
                                         const SymbolicValue& else_value);

// The value simplified knowing that `known` (and each member of it, when it is an And) holds.
[[nodiscard]] SymbolicValue value_under_condition(const SymbolicValue& value, const SymbolicCond& known);

struct ValueCase {
  SymbolicCond cond;
  SymbolicValue value;  // never a Select
};
// The cases of a choice; any other value is one case under a true condition.
[[nodiscard]] std::vector<ValueCase> value_cases(const SymbolicValue& value);

// What a kept variable holds when it is set to `value` on the candles where `cond` holds.
[[nodiscard]] SymbolicValue value_when(const SymbolicCond& cond, const SymbolicValue& value, const SharedText& name);

// The seconds since midnight of the candle `candles_back` before the current one.
[[nodiscard]] SymbolicValue seconds_of_day(std::int64_t candles_back, bool utc);

}  // namespace velmar::mql5
