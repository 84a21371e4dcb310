/*
 * Walks the syntax tree of a function body and changes the executor's state statement by
 * statement; a result of true means the rest of the path does not run, which is also how break and
 * continue are reported. If and switch both go through exec_branches, which runs the two sides one
 * after the other from the same starting state and then joins what they left. Path conditions live
 * in the innermost frame, inside the state, so they have to be taken out before the state is moved
 * away. Loops are handed to exec_loop, and returns are collected in the executor's return_paths.
 */
#include "mql5/exec/statements.hpp"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "mql5/exec/executor.hpp"
#include "mql5/exec/expressions.hpp"
#include "mql5/exec/internal/evaluation.hpp"
#include "mql5/exec/loops.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/exec/variables.hpp"
#include "mql5/exec/visitors.hpp"
#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/internal/overloaded.hpp"
#include "mql5/value/value_algebra.hpp"
#include "mql5/value/value_equality.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using C = SymbolicCond;
using internal::cond_span;

// The statements that run for one case: its own and the following cases' up to the first
// break at the top of a body.
using CaseGroup = std::vector<const Mql5Stmt*>;

bool run_statements(Mql5Executor& executor, std::span<const Mql5Stmt* const> stmts) {
  for (const Mql5Stmt* stmt : stmts) {
    if (exec_statement(executor, *stmt)) return true;
  }
  return false;
}

// Declarators run in order, so a later initialiser sees the earlier variables. The frame is
// fetched anew for each one and not used after eval_expr, because evaluating can run calls and
// branches that replace the state the reference points into. Being out of line, this and the other
// noinline helpers take stack for their locals only while they run, not in every nested
// exec_statement.
[[gnu::noinline]] void exec_decl(Mql5Executor& executor, const stmt::Decl& decl) {
  for (const Mql5VarDecl& v : decl.decls) {
    Frame& frame = executor.innermost();
    frame.types.insert_or_assign(v.name, v.type);
    frame.aliases.erase(v.name);
    const Place place = Place::local(v.name, executor.innermost_index());
    if (v.is_static) {
      // The initialiser is not evaluated: after `static int n = 4` n is unknown, since an earlier
      // tick may have changed it.
      write_place(executor, place, V::unknown(ReasonKind::kept_between_ticks, v.name));
    } else if (v.init) {
      V value = cast_to_type(v.type, eval_expr(executor, *v.init));
      write_place(executor, place, std::move(value));
    } else {
      // A value from an earlier declaration of the same name must not show through: `double y = 2;
      // double y;` leaves y unset.
      remove_variable(frame.vars, v.name);
    }
  }
}

// The pointer leads into run.inputs and holds only while that list is unchanged; null when no
// input has the name.
const InputRecord* input_record(const Mql5Executor& executor, std::string_view name) {
  const auto& inputs = executor.run.inputs;
  const auto found = std::ranges::find(inputs, name, &InputRecord::name);
  return found != inputs.end() ? &*found : nullptr;
}

// The inputs a constant condition read, each noted the first time it decides a branch.
void note_decided_inputs(Mql5Executor& executor, const Mql5Expr& cond) {
  // A name is listed once, with the span of the first condition that used it. An input without a
  // record is noted with an empty value.
  auto& decided = executor.run.decided_inputs;
  for (const std::string& name : collect_declared_uses(cond, executor.inputs)) {
    if (std::ranges::find(decided, name, &InputRecord::name) != decided.end()) continue;
    const InputRecord* input = input_record(executor, name);
    decided.push_back(InputRecord{name, input != nullptr ? input->value : std::string(), cond.span});
  }
}

[[gnu::noinline]] C if_condition(Mql5Executor& executor, const stmt::If& branch) {
  const V value = eval_expr(executor, branch.cond);
  C c = value_as_condition(value, cond_span(executor, branch.cond.span));
  // Every input the condition names is noted, even one that did not matter to the result: with
  // UseFilter false, `UseFilter && Close[1] > Level` notes Level too.
  if (c.is<C::Const>() && executor.recording) note_decided_inputs(executor, branch.cond);
  return c;
}

// Without an else the other side changes nothing and goes on, so code after the if still runs
// under the negated condition.
[[gnu::noinline]] bool exec_if(Mql5Executor& executor, const stmt::If& branch) {
  const C c = if_condition(executor, branch);
  return exec_branches(
      executor, c, [&](Mql5Executor& ex) { return exec_statement(ex, *branch.then_branch); },
      [&](Mql5Executor& ex) { return branch.else_branch ? exec_statement(ex, **branch.else_branch) : false; });
}

// The value is evaluated first, so the recorded conditions and state include what evaluating it
// did. The state is copied because the executor goes on to the other branches after this path
// ends. With no list open, the return only stops the path.
[[gnu::noinline]] bool exec_return(Mql5Executor& executor, const stmt::Return& ret) {
  V value = ret.value ? eval_expr(executor, *ret.value) : V();
  if (!executor.return_paths.empty()) {
    executor.return_paths.back().push_back(ReturnPath{executor.innermost().conds, executor.state, std::move(value)});
  }
  return true;
}

// For `case 1: a = 1; case 2: a = 2; break;` the first group is both assignments and the second
// only `a = 2`. A break inside a nested block or if does not end a group. The groups point into
// the syntax tree, which has to outlive them.
std::vector<CaseGroup> switch_case_groups(const std::vector<Mql5Case>& cases) {
  std::vector<CaseGroup> groups(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    bool ended = false;
    for (std::size_t j = i; j < cases.size() && !ended; ++j) {
      for (const Mql5Stmt& s : cases[j].body) {
        if ((ended = s.as<stmt::Break>() != nullptr)) break;
        groups[i].push_back(&s);
      }
    }
  }
  return groups;
}

// Holds references to locals of exec_switch, so it is valid only during that call; groups[i]
// belongs to cases[i].
struct SwitchCases {
  const V& subject;
  ByteSpan subject_span;
  const std::vector<Mql5Case>& cases;
  const std::vector<CaseGroup>& groups;
  std::optional<std::size_t> default_case;
};

// The labelled cases tested in order, each under the negations of those before it.
bool exec_switch_cases(Mql5Executor& executor, const SwitchCases& sw, std::span<const std::size_t> labelled) {
  // The default is reached only here, after every label failed, wherever it stands in the source.
  if (labelled.empty()) {
    return sw.default_case ? run_statements(executor, sw.groups[*sw.default_case]) : false;
  }
  const std::size_t e = labelled.front();
  const V label = eval_expr(executor, *sw.cases[e].label);
  const C test = compare_values(ComparisonOp::eq, sw.subject, label, cond_span(executor, sw.subject_span));
  // The remaining labels are tested inside the else branch, so a later label is evaluated only on
  // the path where the earlier ones did not match. When a test folds to true, the rest is not
  // looked at.
  return exec_branches(
      executor, test, [&](Mql5Executor& ex) { return run_statements(ex, sw.groups[e]); },
      [&](Mql5Executor& ex) { return exec_switch_cases(ex, sw, labelled.subspan(1)); });
}

[[gnu::noinline]] bool exec_switch(Mql5Executor& executor, const stmt::Switch& sw) {
  // The subject is evaluated once, so its side effects happen once however many labels are
  // compared with it.
  const V subject = eval_expr(executor, sw.subject);
  const std::vector<CaseGroup> groups = switch_case_groups(sw.cases);
  std::vector<std::size_t> labelled;
  std::optional<std::size_t> default_case;
  for (std::size_t i = 0; i < sw.cases.size(); ++i) {
    if (sw.cases[i].label) {
      labelled.push_back(i);
    } else if (!default_case) {
      default_case = i;
    }
  }
  return exec_switch_cases(executor, SwitchCases{subject, sw.subject.span, sw.cases, groups, default_case}, labelled);
}

[[gnu::noinline]] bool exec_block(Mql5Executor& executor, const stmt::Block& block) {
  for (const Mql5Stmt& s : block.stmts) {
    if (exec_statement(executor, s)) return true;
  }
  return false;
}

// One branch run on the current state under its condition: its stop, the conditions it left
// (the first is its own), and the state it ends in.
struct BranchRun {
  bool stop = false;
  std::vector<C> conds;
  ExecState state;
};

// Both branches of an undecided condition; kept off the stack, which nested branches share.
struct Branches {
  ExecState start;
  C negated;
  BranchRun then_run;
  BranchRun else_run;
};

// The state has to be copied before the then branch runs, as that branch works on the executor's
// own state.
[[gnu::noinline]] std::unique_ptr<Branches> start_branches(const Mql5Executor& executor, const C& cond) {
  return std::make_unique<Branches>(Branches{executor.state, negate_condition(cond), {}, {}});
}

// `depth` is the number of path conditions before the branch, and whatever lies above it
// afterwards belongs to the branch. On return the executor's state has been moved from, so the
// caller must put one back before anything uses it.
[[gnu::noinline]] void run_branch(Mql5Executor& executor, const C& cond, const BranchAction& action,
                                  std::size_t depth, BranchRun& run) {
  executor.innermost().conds.push_back(cond);
  run.stop = action(executor);
  // Looked up again after the action, which may have replaced the whole state and its frames.
  auto& conds = executor.innermost().conds;
  run.conds.assign(std::make_move_iterator(conds.begin() + static_cast<std::ptrdiff_t>(depth)),
                   std::make_move_iterator(conds.end()));
  internal::cut_conditions(executor.innermost(), depth);
  run.state = std::move(executor.state);
}

void push_all(Mql5Executor& executor, std::vector<C>& conds) {
  auto& path = executor.innermost().conds;
  path.insert(path.end(), std::make_move_iterator(conds.begin()), std::make_move_iterator(conds.end()));
}

// The state and path conditions after both branches ran; the stop of the whole.
[[gnu::noinline]] bool join_branches(Mql5Executor& executor, const C& cond, Branches& b) {
  // No path goes on, so nothing is joined and the path conditions stay cut to the old depth. The
  // else state is kept so that the executor again has its frames.
  if (b.then_run.stop && b.else_run.stop) {
    executor.state = std::move(b.else_run.state);
    return true;
  }
  // Only the else path goes on, so its state is taken without any choices, and its conditions, the
  // negation first, hold for the code that follows.
  if (b.then_run.stop) {
    executor.state = std::move(b.else_run.state);
    push_all(executor, b.else_run.conds);
    return false;
  }
  if (b.else_run.stop) {
    executor.state = std::move(b.then_run.state);
    push_all(executor, b.then_run.conds);
    return false;
  }
  // Both paths go on: the state gets choices, and the path gets one condition, either all of the
  // then side's or all of the else side's. A plain if leaves `c or not c`.
  executor.state = merge_states(executor, cond, std::move(b.then_run.state), std::move(b.else_run.state));
  executor.innermost().conds.push_back(combine_conditions(
      {combine_conditions(std::move(b.then_run.conds), ListKind::and_),
       combine_conditions(std::move(b.else_run.conds), ListKind::and_)},
      ListKind::or_));
  return false;
}

// A joined value for each name of either map whose values differ: a choice by the condition.
void merge_variables(const Mql5Executor& executor, const C& cond, const ExecState& then_state,
                     const ExecState& else_state, std::optional<std::size_t> frame,
                     std::vector<std::pair<Place, V>>& joined) {
  const Variables& a = frame ? then_state.frames[*frame].vars : then_state.globals;
  const Variables& b = frame ? else_state.frames[*frame].vars : else_state.globals;
  // Both sides are read through read_variable and not from the maps, as the name can be missing
  // from one of them.
  const auto merge = [&](const std::string& name) {
    const Place place{name, frame};
    joined.emplace_back(place, select_value(cond, read_variable(executor, then_state, place),
                                            read_variable(executor, else_state, place)));
  };
  for (const auto& [name, value] : a) {
    const auto other = b.find(name);
    if (other == b.end() || !value_eq(value, other->second)) merge(name);
  }
  // Names present in both maps were handled above, so this adds only those the else side alone has
  // and no name is joined twice.
  for (const auto& [name, value] : b) {
    if (!a.contains(name)) merge(name);
  }
}

}  // namespace

// Stopping on an empty budget or too deep nesting also returns true, but records no return path.
// The budget is part of the executor and not of the state, so what a then branch spends is gone
// for the else branch.
bool exec_statement(Mql5Executor& executor, const Mql5Stmt& stmt) {
  if (executor.budget == 0) return true;
  --executor.budget;
  const internal::NestingGuard guard(executor);
  if (!guard.entered()) return true;
  return std::visit(internal::Overloaded{
                        [&](const stmt::Decl& d) {
                          exec_decl(executor, d);
                          return false;
                        },
                        [&](const stmt::Expr& e) {
                          (void)eval_expr(executor, e.expr);
                          return false;
                        },
                        [&](const stmt::If& i) { return exec_if(executor, i); },
                        [&](const stmt::For& f) {
                          // The init runs once as a statement of its own, taking its own share of
                          // the budget; the loop then starts from the state it leaves.
                          if (f.init) (void)exec_statement(executor, **f.init);
                          exec_loop(executor, stmt.span.start, f.cond ? &*f.cond : nullptr, f.step, *f.body);
                          return false;
                        },
                        [&](const stmt::While& w) {
                          exec_loop(executor, stmt.span.start, &w.cond, {}, *w.body);
                          return false;
                        },
                        [&](const stmt::DoWhile& d) {
                          exec_loop(executor, stmt.span.start, &d.cond, {}, *d.body);
                          return false;
                        },
                        [&](const stmt::Switch& s) { return exec_switch(executor, s); },
                        [&](const stmt::Return& r) { return exec_return(executor, r); },
                        [](const stmt::Break&) { return true; },
                        [](const stmt::Continue&) { return true; },
                        [&](const stmt::Block& b) { return exec_block(executor, b); },
                        [](const auto&) { return false; },
                    },
                    stmt.node);
}

bool exec_branches(Mql5Executor& executor, const SymbolicCond& cond, const BranchAction& then_action,
                   const BranchAction& else_action) {
  // A decided condition runs its one branch on the live state: nothing is copied or joined, and no
  // path condition is added.
  if (cond.is_const(true)) return then_action(executor);
  if (cond.is_const(false)) return else_action(executor);
  const std::unique_ptr<Branches> branches = start_branches(executor, cond);
  const std::size_t depth = executor.innermost().conds.size();
  run_branch(executor, cond, then_action, depth, branches->then_run);
  // run_branch moved the then state out, so the else branch starts from the copy and sees nothing
  // the then branch did.
  executor.state = std::move(branches->start);
  run_branch(executor, branches->negated, else_action, depth, branches->else_run);
  return join_branches(executor, cond, *branches);
}

ExecState merge_states(const Mql5Executor& executor, const SymbolicCond& cond, ExecState then_state,
                       ExecState else_state) {
  const std::size_t frames = std::min(then_state.frames.size(), else_state.frames.size());
  // The joined values are gathered before then_state is moved into the result, because reading
  // them needs both states whole.
  std::vector<std::pair<Place, V>> joined;
  merge_variables(executor, cond, then_state, else_state, std::nullopt, joined);
  for (std::size_t i = 0; i < frames; ++i) merge_variables(executor, cond, then_state, else_state, i, joined);
  ExecState result = std::move(then_state);
  for (auto& [place, value] : joined) {
    Variables& vars = place.is_global() ? result.globals : result.frames[*place.frame].vars;
    vars.insert_or_assign(std::move(place.name), std::move(value));
  }
  for (std::size_t i = 0; i < frames; ++i) {
    // A type known to both sides stays the then side's; only names declared on the else side alone
    // are added.
    for (const auto& [name, type] : else_state.frames[i].types) result.frames[i].types.try_emplace(name, type);
  }
  result.as_series.insert(else_state.as_series.begin(), else_state.as_series.end());
  return result;
}

}  // namespace velmar::mql5
