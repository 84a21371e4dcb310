/*
 * Works out what a loop leaves behind without running its iterations one by one. exec_loop first
 * tries exec_extreme_loop, which recognises bodies that only track the highest or lowest element
 * of copied arrays and writes that extreme directly. Any other loop goes to exec_generic_loop,
 * which makes the loop's targets unknown, runs the body once and makes unknown whatever else that
 * pass changed. The first path holds back its writes until every statement has matched, because
 * the second starts from the same state.
 */
#include "mql5/exec/loops.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

#include "mql5/exec/arrays.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/exec/expressions.hpp"
#include "mql5/exec/internal/evaluation.hpp"
#include "mql5/exec/source_text.hpp"
#include "mql5/exec/statements.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/exec/visitors.hpp"
#include "mql5/value/value_equality.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;

constexpr std::string_view loop_counter = "a loop counter";

// One statement of a recognised body: the accumulator, the array and which extreme it keeps.
struct ExtremeEntry {
  // Both pointers lead into the syntax tree of the loop and own nothing, so an entry must not
  // outlive that tree.
  const Mql5Expr* target;
  const Mql5Expr* array;
  bool maximum;
};

bool name_is(const Mql5Expr& expr, std::string_view name) {
  const auto* n = expr.as<expr::Name>();
  return n != nullptr && n->name == name;
}

// The array X of X[counter], or null.
const Mql5Expr* indexed_by_counter(const Mql5Expr& expr, std::string_view counter) {
  const auto* i = expr.as<expr::Index>();
  // The index must be the bare counter: X[i + 1] gives null, since it would visit other elements.
  return i != nullptr && name_is(*i->index, counter) ? &*i->base : nullptr;
}

// The plain "=" of an expression statement, alone or the one statement of a block.
const expr::Assign* single_plain_assignment(const Mql5Stmt& stmt) {
  const Mql5Stmt* one = &stmt;
  if (const auto* block = stmt.as<stmt::Block>()) {
    if (block->stmts.size() != 1) return nullptr;
    one = &block->stmts.front();
  }
  const auto* e = one->as<stmt::Expr>();
  const auto* assign = e != nullptr ? e->expr.as<expr::Assign>() : nullptr;
  // A compound assignment such as acc += X[i] carries an op and gives null.
  return assign != nullptr && !assign->op ? assign : nullptr;
}

// Compares what the expressions resolve to, not how they are written. If either cannot be resolved
// the answer is false, even for two identical expressions.
bool same_place(const Mql5Executor& executor, const Mql5Expr& a, const Mql5Expr& b) {
  const std::optional<Place> pa = resolve_place(executor, a);
  const std::optional<Place> pb = resolve_place(executor, b);
  return pa && pb && *pa == *pb;
}

// The counter of `counter < bound` stepped by exactly one, or none.
std::optional<std::string_view> loop_counter_name(const Mql5Expr* cond,
                                                  const std::vector<Mql5Expr>& steps) {
  const auto* test = cond != nullptr ? cond->as<expr::Binary>() : nullptr;
  // Only "<" with a single step is accepted, so that the start value and the bound alone tell
  // which elements are visited.
  if (test == nullptr || test->op != "<" || steps.size() != 1) return std::nullopt;
  const auto* counter = test->left->as<expr::Name>();
  if (counter == nullptr) return std::nullopt;
  const Mql5Expr& step = steps.front();
  const auto* inc = step.as<expr::IncDec>();
  const auto* add = step.as<expr::Assign>();
  // Matches i++ and i += 1. The form i = i + 1 has no op and is left to the generic path.
  const bool by_one = (inc != nullptr && inc->step == 1 && name_is(*inc->target, counter->name)) ||
                      (add != nullptr && add->op == "+" && name_is(*add->target, counter->name) &&
                       internal::is_number_literal(*add->value, 1));
  return by_one ? std::optional<std::string_view>(counter->name) : std::nullopt;
}

// acc = fmax(acc, X[i]) and the like.
std::optional<ExtremeEntry> max_call_entry(const Mql5Executor& executor, const Mql5Stmt& stmt,
                                           std::string_view counter) {
  const auto* e = stmt.as<stmt::Expr>();
  const auto* assign = e != nullptr ? e->expr.as<expr::Assign>() : nullptr;
  if (assign == nullptr || assign->op) return std::nullopt;
  const auto* call = assign->value->as<expr::Call>();
  const auto* callee = call != nullptr ? call->callee->as<expr::Name>() : nullptr;
  if (callee == nullptr || call->args.size() != 2) return std::nullopt;
  const std::string_view f = callee->name;
  const bool maximum = f == "fmax" || f == "MathMax";
  if (!maximum && f != "fmin" && f != "MathMin") return std::nullopt;
  const Mql5Expr* first = indexed_by_counter(call->args[0], counter);
  const Mql5Expr* second = indexed_by_counter(call->args[1], counter);
  // Exactly one argument must be the element: fmax(X[i], Y[i]) and fmax(a, b) both stop here.
  if ((first != nullptr) == (second != nullptr)) return std::nullopt;
  const Mql5Expr& other = first != nullptr ? call->args[1] : call->args[0];
  // The other argument must be the accumulator itself. With any other variable each iteration
  // would overwrite the result of the one before, and the end value would not be the extreme.
  if (!same_place(executor, other, *assign->target)) return std::nullopt;
  return ExtremeEntry{&*assign->target, first != nullptr ? first : second, maximum};
}

// if (X[i] > acc) acc = X[i]; and the like.
std::optional<ExtremeEntry> if_entry(const Mql5Executor& executor, const Mql5Stmt& stmt, std::string_view counter) {
  const auto* branch = stmt.as<stmt::If>();
  if (branch == nullptr || branch->else_branch) return std::nullopt;
  const auto* test = branch->cond.as<expr::Binary>();
  static constexpr std::array<std::string_view, 4> orders = {">", "<", ">=", "<="};
  if (test == nullptr || std::ranges::find(orders, test->op) == orders.end()) return std::nullopt;
  const expr::Assign* assign = single_plain_assignment(*branch->then_branch);
  if (assign == nullptr) return std::nullopt;
  const Mql5Expr* array = indexed_by_counter(*assign->value, counter);
  const Mql5Expr* left = indexed_by_counter(*test->left, counter);
  const Mql5Expr* right = indexed_by_counter(*test->right, counter);
  if (array == nullptr || (left != nullptr) == (right != nullptr)) return std::nullopt;
  const Mql5Expr& tested = left != nullptr ? *left : *right;
  const Mql5Expr& other = left != nullptr ? *test->right : *test->left;
  // The element tested must come from the array that is assigned, and it must be tested against
  // the assigned target. Otherwise if (X[i] > acc) acc = Y[i] would pass as an extreme of Y.
  if (!same_place(executor, tested, *array) || !same_place(executor, other, *assign->target)) return std::nullopt;
  const bool greater = test->op == ">" || test->op == ">=";
  // The side of the element decides the direction: X[i] > acc keeps the maximum, while acc > X[i]
  // has the element on the right and keeps the minimum. Whether equality is included makes no
  // difference to the value kept.
  return ExtremeEntry{&*assign->target, array, left != nullptr ? greater : !greater};
}

std::span<const Mql5Stmt> body_statements(const Mql5Stmt& body) {
  if (const auto* block = body.as<stmt::Block>()) return block->stmts;
  // A body without braces is seen as a span of one statement. The span points into body and is
  // valid only as long as body is.
  return std::span<const Mql5Stmt>(&body, 1);
}

bool bound_fits(const V& bound, const ArrayCopy& copy) {
  // The result is the extreme of the whole copy, so a known bound must equal the copied count: a
  // bound of 10 over 20 copied elements is refused, and so is a number when the count is not
  // known.
  if (const auto* n = bound.as<V::Number>()) return copy.count && n->value == static_cast<double>(*copy.count);
  const auto* u = bound.as<V::Unknown>();
  return u != nullptr && u->reasons.all_of_kind(ReasonKind::bookkeeping);
}

bool start_fits(double start, const V& accumulator, const Shared<ArrayCopy>& copy, bool maximum) {
  // A loop from 1 skips element 0, so the accumulator must already hold X[0].
  if (start == 1) return value_eq(accumulator, index_array(copy, V::number(0)));
  const auto* n = accumulator.as<V::Number>();
  if (start != 0 || n == nullptr) return false;
  // From 0 the starting value must not be able to win over the elements. A minimum that starts at
  // 100 is refused, because 100 would remain if every element were higher.
  return maximum ? (n->value <= -1e300 || n->value == 0) : n->value >= 1e300;
}

// Replaces a loop that only finds extremes of copied arrays; false, changing nothing, otherwise.
bool exec_extreme_loop(Mql5Executor& executor, const Mql5Expr* cond, const std::vector<Mql5Expr>& steps,
                       const Mql5Stmt& body) {
  const std::optional<std::string_view> counter = loop_counter_name(cond, steps);
  if (!counter) return false;
  std::vector<ExtremeEntry> entries;
  for (const Mql5Stmt& stmt : body_statements(body)) {
    std::optional<ExtremeEntry> entry = max_call_entry(executor, stmt, *counter);
    if (!entry) entry = if_entry(executor, stmt, *counter);
    // One statement that does not match refuses the whole loop, since its effect would otherwise
    // be lost.
    if (!entry) return false;
    entries.push_back(*entry);
  }
  // loop_counter_name has already shown that cond is a binary expression, so the cast needs no
  // check.
  const std::optional<Place> counter_place = resolve_place(executor, *cond->as<expr::Binary>()->left);
  if (entries.empty() || !counter_place) return false;
  const V start = read_place(executor, *counter_place);
  if (!start.is<V::Number>()) return false;
  const V bound = eval_expr(executor, *cond->as<expr::Binary>()->right);
  // Results wait here until all entries have passed. If the second entry fails, the target of the
  // first is still untouched when the generic path takes over.
  std::vector<std::pair<Place, V>> results;
  for (const ExtremeEntry& entry : entries) {
    const std::optional<Place> target = resolve_place(executor, *entry.target);
    const std::optional<Place> array = resolve_place(executor, *entry.array);
    if (!target || !array) return false;
    const V array_value = read_place(executor, *array);
    const auto* copied = array_value.as<V::CopiedArray>();
    if (copied == nullptr || !bound_fits(bound, *copied->copy) ||
        !start_fits(start.as<V::Number>()->value, read_place(executor, *target), copied->copy, entry.maximum)) {
      return false;
    }
    results.emplace_back(*target, array_extreme(*copied->copy, entry.maximum));
  }
  for (auto& [place, value] : results) write_place(executor, place, std::move(value));
  // The counter ends as unknown rather than as the bound.
  write_place(executor, *counter_place, V::unknown(ReasonKind::loop, loop_counter));
  return true;
}

// The places whose value `after` holds differently from the executor's state, in order.
std::vector<Place> changed_places(Mql5Executor& executor, const ExecState& after) {
  std::vector<Place> changed;
  const auto gather = [&](const Variables& now, const Variables& then, std::optional<std::size_t> frame) {
    for (const auto& [name, value] : then) {
      const auto before = now.find(name);
      // A name that exists only after the pass counts as changed. One that exists only before it
      // is not reported.
      if (before == now.end() || !value_eq(before->second, value)) changed.push_back(Place{name, frame});
    }
  };
  gather(executor.state.globals, after.globals, std::nullopt);
  const std::size_t frames = std::min(executor.state.frames.size(), after.frames.size());
  for (std::size_t i = 0; i < frames; ++i) {
    gather(executor.state.frames[i].vars, after.frames[i].vars, i);
    // Variables first declared during the pass bring their types along, which is why the executor
    // is not const here. A type already recorded is left as it is.
    for (const auto& [name, type] : after.frames[i].types) executor.state.frames[i].types.try_emplace(name, type);
  }
  return changed;
}

void exec_generic_loop(Mql5Executor& executor, std::uint64_t start, const Mql5Expr* cond,
                       const std::vector<Mql5Expr>& steps, const Mql5Stmt& body) {
  const LoopTargets targets = collect_loop_targets(body, steps, cond);
  // A trading loop blames the open positions, any other loop names its source line, so later
  // reasons can tell the two apart.
  const V unknown = targets.trading
                        ? V::unknown(ReasonKind::open_positions, "")
                        : V::unknown(ReasonKind::loop, "line " + std::to_string(line_of(executor.source, start)));
  // Done before the pass so that the body reads unknowns. With sum = 0 before the loop, sum += x
  // would otherwise give the value of the first iteration only.
  for (const Mql5Expr* target : targets.targets) {
    if (const std::optional<Place> place = resolve_place(executor, *target)) write_place(executor, *place, unknown);
  }
  // Taken after the targets became unknown, so the comparison below finds only the places changed
  // beyond them.
  ExecState before = executor.state;
  // Marks where the conditions around the loop end, so that those the pass adds can be cut off
  // again.
  const std::size_t depth = executor.innermost().conds.size();
  if (cond != nullptr) (void)eval_expr(executor, *cond);
  (void)exec_statement(executor, body);
  for (const Mql5Expr& step : steps) (void)eval_expr(executor, step);
  internal::cut_conditions(executor.innermost(), depth);
  // Puts the snapshot back and keeps the state of the pass only for comparison. Its values are
  // those of a single iteration, and the loop may run many times or not at all, so each changed
  // place is written as unknown.
  ExecState after = std::exchange(executor.state, std::move(before));
  for (const Place& place : changed_places(executor, after)) write_place(executor, place, unknown);
}

}  // namespace

void exec_loop(Mql5Executor& executor, std::uint64_t start, const Mql5Expr* cond,
               const std::vector<Mql5Expr>& steps, const Mql5Stmt& body) {
  // The narrow match goes first, because the generic path accepts every loop and would turn the
  // extreme into an unknown.
  if (exec_extreme_loop(executor, cond, steps, body)) return;
  exec_generic_loop(executor, start, cond, steps, body);
}

}  // namespace velmar::mql5
