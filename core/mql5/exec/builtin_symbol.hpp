#pragma once
// Properties of a symbol as MarketInfo and SymbolInfoDouble read them.
//   symbol_info(executor, call.args, 2);  // SymbolInfoDouble(_Symbol, SYMBOL_BID): the bid now
#include <cstddef>
#include <vector>

#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

// The property named by the second of the first `n` arguments (evaluated in order) of the
// symbol the first names.
[[nodiscard]] SymbolicValue symbol_info(Mql5Executor& executor, const std::vector<Mql5Expr>& args, std::size_t n);

}  // namespace velmar::mql5
