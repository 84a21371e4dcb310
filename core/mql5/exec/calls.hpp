#pragma once
// Running one user function or event handler in a new frame, and folding every way it ends
// into one value and one state: a function that returns from several places gives a choice
// over the conditions of its returns.
//   SymbolicValue v = call_function(executor, *executor.functions.at("OnInit"), {}, std::nullopt,
//                                   executor.functions.at("OnInit")->span);
#include <optional>
#include <vector>

#include "mql5/byte_span.hpp"
#include "mql5/exec/place.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

// The function with these argument expressions (evaluated or taken as places in the caller's
// frame); refused as recursive past 41 frames or with two active calls of it already.
[[nodiscard]] SymbolicValue call_function(Mql5Executor& executor, const Mql5Function& function,
                                          const std::vector<Mql5Expr>& args, const std::optional<Receiver>& receiver,
                                          ByteSpan span);

// The expression's value when there is one, else the default.
[[nodiscard]] SymbolicValue value_or_default(Mql5Executor& executor, const Mql5Expr* expr,
                                             SymbolicValue default_value);

}  // namespace velmar::mql5
