#pragma once
// Scans of code that evaluate nothing: every sub-expression of an expression or a statement in
// source order, the name an assignment writes, and the collectors built on the scan.
//   std::vector<std::string> used = collect_declared_uses(if_stmt.cond, executor.inputs);
//   LoopTargets targets = collect_loop_targets(loop.body, loop.step, loop.cond);
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"
#include "mql5/value/value_walks.hpp"

namespace velmar::mql5 {

using ExprVisitor = std::function<void(const Mql5Expr&)>;

// The expression, then its sub-expressions depth first, left to right.
void walk_expression(const Mql5Expr& expr, const ExprVisitor& visit);
// walk_expression over every expression of the statement and of the statements nested in it,
// in source order.
void walk_statement(const Mql5Stmt& stmt, const ExprVisitor& visit);

// The name of a Name, the member of a Member, and the same through an Index's base or a Cast's
// operand; none for any other expression.
[[nodiscard]] std::optional<std::string_view> expression_name(const Mql5Expr& expr);

// The callee's name of a call through a Name or a Member (the method), else none.
[[nodiscard]] std::optional<std::string_view> callee_name(const expr::Call& call);

// The names assigned (Assign and IncDec targets) and called in a statement.
struct AssignedAndCalled {
  NameSet assigned;
  NameSet called;
};
void collect_assigned_and_called(const Mql5Stmt& stmt, AssignedAndCalled& names);

// The Name nodes whose text is a key of `declared`, in the order met.
template <class Map>
[[nodiscard]] std::vector<std::string> collect_declared_uses(const Mql5Expr& expr, const Map& declared) {
  std::vector<std::string> uses;
  walk_expression(expr, [&](const Mql5Expr& e) {
    if (const auto* n = e.as<expr::Name>(); n != nullptr && declared.contains(n->name)) uses.push_back(n->name);
  });
  return uses;
}

// What a loop writes: the targets of its assignments and increments, and whether it calls a
// function that reads the program's own orders, deals or positions.
struct LoopTargets {
  std::vector<const Mql5Expr*> targets;
  bool trading = false;
};
[[nodiscard]] LoopTargets collect_loop_targets(const Mql5Stmt& body, const std::vector<Mql5Expr>& steps,
                                               const Mql5Expr* cond);

// For a plain "=" whose value calls an indicator function or iCustom: (the target's name, the
// call) appended to `handles`.
void indicator_call_of(const Mql5Expr& expr, std::vector<std::pair<std::string, const Mql5Expr*>>& handles);

}  // namespace velmar::mql5
