#pragma once
// Structural equality of values, series and conditions, field by field. Numbers compare as
// floats (a NaN equals nothing); a shared child is equal to itself without a look inside.
//   value_eq(SymbolicValue::number(2), SymbolicValue::number(2));  // true
//   cond_eq(unknown_at_span_7, other_unknown_at_span_7);            // true: reasons are not compared
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

[[nodiscard]] bool value_eq(const SymbolicValue& a, const SymbolicValue& b);
[[nodiscard]] bool series_eq(const SymbolicSeries& a, const SymbolicSeries& b);
// Unknown conditions are equal when their spans are; their reasons are not compared.
[[nodiscard]] bool cond_eq(const SymbolicCond& a, const SymbolicCond& b);
// Name, arguments and timeframe; not the symbol, not the span.
[[nodiscard]] bool indicator_call_eq(const IndicatorCall& a, const IndicatorCall& b);
// indicator_call_eq and the symbol.
[[nodiscard]] bool indicator_handle_eq(const IndicatorCall& a, const IndicatorCall& b);
[[nodiscard]] bool array_copy_eq(const ArrayCopy& a, const ArrayCopy& b);

}  // namespace velmar::mql5
