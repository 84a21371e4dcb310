#pragma once
// Reading arrays filled by the copy functions: one element as the candle series it stands for,
// and the highest or lowest element as an extreme over the candles copied.
//   index_array(*closes.copy, SymbolicValue::number(0));  // the close at the copy's first shift
//   array_extreme(*highs.copy, true);                     // the highest high over the copy
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

[[nodiscard]] SymbolicValue index_array(const Shared<ArrayCopy>& array, const SymbolicValue& index);

[[nodiscard]] SymbolicValue array_extreme(const ArrayCopy& array, bool highest);

}  // namespace velmar::mql5
