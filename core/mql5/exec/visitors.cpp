/*
 * Walks the syntax tree of expressions and statements, hands each expression it meets to a
 * visitor, and uses that walk to collect assigned names, called names and loop targets. The walk
 * follows the syntax and not a run: both branches of an if are visited, and a loop body once.
 * Collected pointers lead into the caller's tree, which must outlive them. The search for
 * indicator handles does not walk at all and looks at one expression only.
 */
#include "mql5/exec/visitors.hpp"

#include "mql5/exec/argument_readers.hpp"
#include "mql5/exec/builtins.hpp"
#include "mql5/value/internal/overloaded.hpp"

namespace velmar::mql5 {

using internal::Overloaded;

// A node is visited before its children, so in a = b = 1 the outer assignment is seen first, then
// a, then the inner one.
void walk_expression(const Mql5Expr& expr, const ExprVisitor& visit) {
  visit(expr);
  const auto walk = [&](const Mql5Expr& e) { walk_expression(e, visit); };
  // The generic lambda at the end takes every kind without its own entry. A new kind with children
  // needs one here, or its children are skipped without a compile error.
  std::visit(Overloaded{
                 [&](const expr::Member& m) { walk(*m.object); },
                 [&](const expr::Index& i) {
                   walk(*i.base);
                   walk(*i.index);
                 },
                 [&](const expr::Call& c) {
                   // The callee is walked too, so a visitor meets the function's name as an
                   // expression of its own besides the call.
                   walk(*c.callee);
                   for (const Mql5Expr& a : c.args) walk(a);
                 },
                 [&](const expr::Unary& u) { walk(*u.operand); },
                 [&](const expr::IncDec& i) { walk(*i.target); },
                 [&](const expr::Cast& c) { walk(*c.operand); },
                 [&](const expr::Binary& b) {
                   walk(*b.left);
                   walk(*b.right);
                 },
                 [&](const expr::Assign& a) {
                   walk(*a.target);
                   walk(*a.value);
                 },
                 [&](const expr::Conditional& c) {
                   walk(*c.cond);
                   walk(*c.then_value);
                   walk(*c.else_value);
                 },
                 [&](const expr::List& l) {
                   for (const Mql5Expr& item : l.items) walk(item);
                 },
                 [](const auto&) {},
             },
             expr.node);
}

// Only expressions reach the visitor; statements just steer the walk. As above, a new kind of
// statement needs its own entry to have its contents visited.
void walk_statement(const Mql5Stmt& stmt, const ExprVisitor& visit) {
  const auto walk = [&](const Mql5Expr& e) { walk_expression(e, visit); };
  const auto nested = [&](const Mql5Stmt& s) { walk_statement(s, visit); };
  std::visit(Overloaded{
                 [&](const stmt::Decl& d) {
                   // A declared name is not handed to the visitor, only its initial value. In int
                   // x = 1 a collector of assignments therefore does not see x.
                   for (const Mql5VarDecl& v : d.decls) {
                     if (v.init) walk(*v.init);
                   }
                 },
                 [&](const stmt::Expr& e) { walk(e.expr); },
                 [&](const stmt::If& i) {
                   walk(i.cond);
                   nested(*i.then_branch);
                   if (i.else_branch) nested(**i.else_branch);
                 },
                 [&](const stmt::For& f) {
                   if (f.init) nested(**f.init);
                   if (f.cond) walk(*f.cond);
                   // The steps are visited before the body, as they are written, although they run
                   // after it.
                   for (const Mql5Expr& s : f.step) walk(s);
                   nested(*f.body);
                 },
                 [&](const stmt::While& w) {
                   walk(w.cond);
                   nested(*w.body);
                 },
                 [&](const stmt::DoWhile& d) {
                   // The condition comes first here although it runs last, so a visitor must not
                   // read the order as the order of execution.
                   walk(d.cond);
                   nested(*d.body);
                 },
                 [&](const stmt::Switch& s) {
                   walk(s.subject);
                   for (const Mql5Case& c : s.cases) {
                     // A case may have no label, and its body is still walked.
                     if (c.label) walk(*c.label);
                     for (const Mql5Stmt& b : c.body) nested(b);
                   }
                 },
                 [&](const stmt::Return& r) {
                   if (r.value) walk(*r.value);
                 },
                 [&](const stmt::Block& b) {
                   for (const Mql5Stmt& s : b.stmts) nested(s);
                 },
                 [](const auto&) {},
             },
             stmt.node);
}

// Gives the last named part and drops what is before it: book.rows[2] yields rows, so the field
// count of two different objects yields the same name. Calls, literals and operators have no name.
std::optional<std::string_view> expression_name(const Mql5Expr& expr) {
  if (const auto* n = expr.as<expr::Name>()) return n->name;
  if (const auto* m = expr.as<expr::Member>()) return m->member;
  if (const auto* i = expr.as<expr::Index>()) return expression_name(*i->base);
  if (const auto* c = expr.as<expr::Cast>()) return expression_name(*c->operand);
  return std::nullopt;
}

// A method call gives the method's name without its object, so c.Add() yields Add just like a
// plain Add().
std::optional<std::string_view> callee_name(const expr::Call& call) {
  if (const auto* n = call.callee->as<expr::Name>()) return n->name;
  if (const auto* m = call.callee->as<expr::Member>()) return m->member;
  return std::nullopt;
}

// Adds to the names already there, so one set can gather several statements.
void collect_assigned_and_called(const Mql5Stmt& stmt, AssignedAndCalled& names) {
  walk_statement(stmt, [&](const Mql5Expr& e) {
    const Mql5Expr* target = nullptr;
    // A compound assignment such as += counts as well; a node is of one kind, so at most one of
    // these two lines sets the target.
    if (const auto* a = e.as<expr::Assign>()) target = &*a->target;
    if (const auto* i = e.as<expr::IncDec>()) target = &*i->target;
    if (target != nullptr) {
      if (const auto name = expression_name(*target)) names.assigned.emplace(*name);
    }
    if (const auto* c = e.as<expr::Call>()) {
      if (const auto name = callee_name(*c)) names.called.emplace(*name);
    }
  });
}

// Targets are listed in the order of the walk, and one assigned twice appears twice. A loop
// without a condition passes null.
LoopTargets collect_loop_targets(const Mql5Stmt& body, const std::vector<Mql5Expr>& steps, const Mql5Expr* cond) {
  LoopTargets found;
  const ExprVisitor note = [&](const Mql5Expr& e) {
    if (const auto* a = e.as<expr::Assign>()) found.targets.push_back(&*a->target);
    if (const auto* i = e.as<expr::IncDec>()) found.targets.push_back(&*i->target);
    if (const auto* c = e.as<expr::Call>()) {
      // Only the name of the call is tested; the body of a called function is not followed, so
      // trading inside it does not set the flag.
      if (const auto name = callee_name(*c); name && is_trade_state_function(*name)) found.trading = true;
    }
  };
  walk_statement(body, note);
  for (const Mql5Expr& s : steps) walk_expression(s, note);
  if (cond != nullptr) walk_expression(*cond, note);
  return found;
}

void indicator_call_of(const Mql5Expr& expr, std::vector<std::pair<std::string, const Mql5Expr*>>& handles) {
  const auto* a = expr.as<expr::Assign>();
  // A compound assignment changes an existing value instead of storing the call's result, so it is
  // left out.
  if (a == nullptr || a->op) return;
  // The call must be the whole right side: a cast around it, or a second assignment as in a = b =
  // f(), is not matched.
  const auto* call = a->value->as<expr::Call>();
  if (call == nullptr) return;
  const auto callee = callee_name(*call);
  const auto target = expression_name(*a->target);
  // The name is copied, but the call stays a pointer into the tree.
  if (callee && target && makes_indicator_handle(*callee)) handles.emplace_back(std::string(*target), &*a->value);
}

}  // namespace velmar::mql5
