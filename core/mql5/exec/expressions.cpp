/*
 * Computes the value of an expression tree by recursion: eval_expr picks a helper by node kind,
 * and the helper evaluates its operands through eval_expr again before handing the results to the
 * value and condition algebra. The executor is shared along the way, so the order in which
 * operands are evaluated is the order in which their writes and calls happen. A condition that
 * guards an operand has to be on the innermost frame before that operand is evaluated and off it
 * afterwards. What cannot be expressed becomes an unknown value with a reason, and evaluation
 * carries on.
 */
#include "mql5/exec/expressions.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "mql5/exec/internal/evaluation.hpp"
#include "mql5/exec/kept_assignments.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/exec/variables.hpp"
#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/internal/overloaded.hpp"
#include "mql5/value/value_algebra.hpp"
#include "mql5/value/value_texts.hpp"
#include "mql5/value/value_walks.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using C = SymbolicCond;
using internal::cond_span;
using internal::under_condition;

constexpr std::string_view unread_expression = "an expression VELMAR does not read";
constexpr std::string_view cut_to_whole = "a price or indicator value cut to a whole number";

struct Comparison {
  std::string_view text;
  ComparisonOp op;
};
// An operator missing from this table is taken for a calculation by combine_operands.
constexpr std::array<Comparison, 6> comparisons = {{
    {"<", ComparisonOp::lt},
    {"<=", ComparisonOp::le},
    {">", ComparisonOp::gt},
    {">=", ComparisonOp::ge},
    {"==", ComparisonOp::eq},
    {"!=", ComparisonOp::ne},
}};

// A condition as a value: a constant as a Bool.
V truth_value(C cond) {
  if (const auto* k = cond.as<C::Const>()) return V::boolean(k->value);
  return V::condition(std::move(cond));
}

// The truth of an expression's value, made where the expression stands.
[[gnu::noinline]] C truth_of(Mql5Executor& executor, const Mql5Expr& expr) {
  // The condition gets the span of this expression alone, so the two sides of "a > 1 && b > 2"
  // each point at their own text.
  const V value = eval_expr(executor, expr);
  return value_as_condition(value, cond_span(executor, expr.span));
}

// Negation is built as 0 - x, and whatever is neither "+" nor "-" is treated as "~", built as x ^
// -1. As -1 has all bits set, 5 ^ -1 gives -6.
[[gnu::noinline]] V apply_unary(std::string_view op, const V& value) {
  if (op == "+") return value;
  if (op == "-") return binary_value("-", V::number(0), value);
  return binary_value("^", value, V::number(-1));
}

[[gnu::noinline]] V eval_unary(Mql5Executor& executor, const expr::Unary& unary) {
  // "!" is split off before apply_unary because it works on the operand's truth, which needs a
  // source span, and not on its value.
  if (unary.op == "!") return V::condition(negate_condition(truth_of(executor, *unary.operand)));
  return apply_unary(unary.op, eval_expr(executor, *unary.operand));
}

// A target without a place, such as the result of a call, is still evaluated, but nothing is
// recorded or written.
[[gnu::noinline]] V eval_inc_dec(Mql5Executor& executor, const Mql5Expr& expr, const expr::IncDec& inc) {
  V old = eval_expr(executor, *inc.target);
  V updated = binary_value("+", old, V::number(inc.step));
  if (const std::optional<Place> place = resolve_place(executor, *inc.target)) {
    // The record has to come before the write, which moves the updated value away. The flag is
    // true for a step of +1 and false for a decrement.
    record_kept_assignment(executor, *place, inc.step == 1, updated, expr.span);
    write_place(executor, *place, std::move(updated));
  }
  return old;
}

[[gnu::noinline]] V eval_conditional(Mql5Executor& executor, const expr::Conditional& c) {
  const C truth = truth_of(executor, *c.cond);
  // A decided condition evaluates the chosen branch alone, so the other one leaves no writes or
  // calls behind.
  if (const auto* k = truth.as<C::Const>()) return eval_expr(executor, k->value ? *c.then_value : *c.else_value);
  // Undecided, both branches run one after the other on the same state, each with its own
  // condition held on the path. The results are joined by select_value; the variables they write
  // are not.
  const V then_value = under_condition(executor, truth, [&] { return eval_expr(executor, *c.then_value); });
  const V else_value = under_condition(executor, negate_condition(truth), [&] { return eval_expr(executor, *c.else_value); });
  return select_value(truth, then_value, else_value);
}

[[gnu::noinline]] V eval_cast(Mql5Executor& executor, const expr::Cast& cast) {
  // A cast to bool is made here because cast_to_type has no span to build a condition from and
  // would return a value that is not a number unchanged.
  if (cast.type == "bool") return V::condition(truth_of(executor, *cast.operand));
  return cast_to_type(cast.type, eval_expr(executor, *cast.operand));
}

// Each item is evaluated for its effects and the last one gives the value, so (1, 2, 3) is 3. An
// empty list gives 0.
[[gnu::noinline]] V eval_list(Mql5Executor& executor, const expr::List& list) {
  V last = V::number(0);
  for (const Mql5Expr& item : list.items) last = eval_expr(executor, item);
  return last;
}

// The helpers below stay out of line: they sit on the recursion of nested expressions, and
// inlined together their locals would make every level's frame as large as their sum.
[[gnu::noinline]] void push_guard(Mql5Executor& executor, const C& left_truth, bool is_and) {
  // The right side of "&&" is reached when the left holds, that of "||" when the left fails, hence
  // the negation.
  executor.innermost().conds.push_back(is_and ? left_truth : negate_condition(left_truth));
}

[[gnu::noinline]] V join_truths(C left_truth, C right_truth, bool is_and) {
  return truth_value(
      combine_conditions({std::move(left_truth), std::move(right_truth)}, is_and ? ListKind::and_ : ListKind::or_));
}

[[gnu::noinline]] V eval_and_or(Mql5Executor& executor, bool is_and, const Mql5Expr& left, const Mql5Expr& right) {
  C left_truth = truth_of(executor, left);
  // False decides "&&" and true decides "||". Returning here, before the right side is touched, is
  // what keeps its calls and assignments from happening.
  if (left_truth.is_const(!is_and)) return V::boolean(!is_and);
  // The depth is read before the guard is pushed, so the later cut removes the guard as well. Left
  // behind, it would wrongly apply to the code that follows.
  const std::size_t depth = executor.innermost().conds.size();
  push_guard(executor, left_truth, is_and);
  C right_truth = truth_of(executor, right);
  internal::cut_conditions(executor.innermost(), depth);
  return join_truths(std::move(left_truth), std::move(right_truth), is_and);
}

[[gnu::noinline]] V combine_operands(Mql5Executor& executor, std::string_view op, const V& left, const V& right,
                                     ByteSpan span) {
  const auto* comparison = std::ranges::find(comparisons, op, &Comparison::text);
  // A comparison needs the span for its condition and a calculation does not, which is why the two
  // part here.
  if (comparison == comparisons.end()) return internal::apply_operator(op, left, right);
  return truth_value(compare_values(comparison->op, left, right, cond_span(executor, span)));
}

[[gnu::noinline]] V eval_operands(Mql5Executor& executor, std::string_view op, const Mql5Expr& left,
                                  const Mql5Expr& right, ByteSpan span) {
  // Two separate statements fix the order left, then right. As arguments of one call their order
  // would be unspecified in C++, and operands such as i++ would make the result depend on the
  // compiler.
  const V left_value = eval_expr(executor, left);
  const V right_value = eval_expr(executor, right);
  return combine_operands(executor, op, left_value, right_value, span);
}

}  // namespace

SymbolicValue internal::apply_operator(std::string_view op, const SymbolicValue& left, const SymbolicValue& right) {
  // An operator that named_operator does not know gives an untraced value and no error.
  const std::optional<CalcOp> calc = named_operator(op);
  if (!calc) return V::unknown(ReasonKind::untraced, texts::calculation);
  return binary_value(*calc, left, right);
}

SymbolicValue eval_expr(Mql5Executor& executor, const Mql5Expr& expr) {
  // The guard is a named local because it must last until the visit has returned. A refused
  // expression is left before any part of it runs, so it changes nothing.
  const internal::NestingGuard guard(executor);
  if (!guard.entered()) return V::unknown(ReasonKind::too_many_cases, "");
  // There is no catch-all handler, so a new node kind fails to compile until it gets one here.
  // Handlers that need the span of the whole expression take expr besides the node.
  return std::visit(
      internal::Overloaded{
          [](const expr::Number& n) { return V::number(n.value); },
          [](const expr::Str& s) { return V::text(s.text); },
          [](const expr::Bool& b) { return V::boolean(b.value); },
          [&](const expr::Name& n) { return internal::eval_name(executor, expr, n); },
          [&](const expr::Member& m) { return internal::eval_member(executor, expr, m); },
          [&](const expr::Index& i) { return internal::eval_index(executor, i); },
          [&](const expr::Call& c) { return internal::eval_call(executor, expr, c); },
          [&](const expr::Unary& u) { return eval_unary(executor, u); },
          [&](const expr::IncDec& i) { return eval_inc_dec(executor, expr, i); },
          [&](const expr::Binary& b) { return eval_logical(executor, b.op, *b.left, *b.right, expr.span); },
          [&](const expr::Conditional& c) { return eval_conditional(executor, c); },
          [&](const expr::Assign& a) { return internal::eval_assign(executor, expr, a); },
          [&](const expr::Cast& c) { return eval_cast(executor, c); },
          [&](const expr::List& l) { return eval_list(executor, l); },
          [](const expr::Unreadable&) { return V::unknown(ReasonKind::untraced, unread_expression); },
      },
      expr.node);
}

SymbolicValue eval_logical(Mql5Executor& executor, std::string_view op, const Mql5Expr& left, const Mql5Expr& right,
                           ByteSpan span) {
  // These two must be split off first, since eval_operands evaluates both sides unconditionally.
  if (op == "&&" || op == "||") return eval_and_or(executor, op == "&&", left, right);
  return eval_operands(executor, op, left, right, span);
}

SymbolicValue cast_to_type(std::string_view type, const SymbolicValue& value) {
  const bool integer = is_integer_type(type);
  if (const auto* n = value.as<V::Number>()) {
    // The cut is towards zero, so -2.5 becomes -2 and not -3.
    if (integer) return V::number(std::trunc(n->value));
    if (type == "bool") return V::boolean(n->value != 0);  // NaN too
    return value;
  }
  // A whole-number cut of a series has no symbolic form, and returning the series uncut would
  // claim a different value. Other symbolic values pass through with their type change ignored.
  if (integer && contains_price_series(value)) return V::unknown(ReasonKind::untraced, cut_to_whole);
  return value;
}

}  // namespace velmar::mql5
