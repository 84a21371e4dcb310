#pragma once
// Evaluating one expression into the symbolic value it computes. Evaluation may change the
// state: assignments write variables, calls run functions, and "&&", "||" and "?:" hold their
// condition on the path while their right-hand parts are evaluated.
//   SymbolicValue v = eval_expr(executor, *stmt.as<stmt::Expr>()->expr);
//   cast_to_type("uchar", SymbolicValue::number(300.7));  // 300: the type's range is not applied
#include <string_view>

#include "mql5/byte_span.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

[[nodiscard]] SymbolicValue eval_expr(Mql5Executor& executor, const Mql5Expr& expr);

// A two-operand operator.
[[nodiscard]] SymbolicValue eval_logical(Mql5Executor& executor, std::string_view op, const Mql5Expr& left,
                                         const Mql5Expr& right, ByteSpan span);

// The value converted to a declared type.
[[nodiscard]] SymbolicValue cast_to_type(std::string_view type, const SymbolicValue& value);

}  // namespace velmar::mql5
