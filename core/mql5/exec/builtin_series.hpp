#pragma once
// Copies of candles and indicator buffers into arrays, and the key under which an array is
// marked as indexed newest first.
//   copy_into_array(executor, ArrayCopy::Prices{tf, symbol, PriceField::close}, &args[4], start, count);
//   place_key(Place::local("closes", 2));  // "2:closes"
#include <string>

#include "mql5/exec/place.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

// "g:" and the name for a global, else the frame number, ":" and the name.
[[nodiscard]] std::string place_key(const Place& place);

// Binds the destination (when it names a place) to a copy of `source` from the candle `start`
// back; a start that is not a number from 0 up makes the copied candles unknown.
void copy_into_array(Mql5Executor& executor, ArrayCopy::Source source, const Mql5Expr* destination,
                     const SymbolicValue& start, const SymbolicValue& count);

}  // namespace velmar::mql5
