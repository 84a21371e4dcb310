#pragma once
// Executing statements: each reports whether the path stops there. Conditions the code cannot
// decide run both branches on copies of the state and join them, every variable that differs
// becoming a choice; a switch is a chain of equality tests.
//   const bool stop = exec_statement(executor, stmt);
//   ExecState joined = merge_states(executor, cond, std::move(then_state), std::move(else_state));
#include <functional>

#include "mql5/exec/exec_state.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

// One branch of exec_branches: runs something and reports stop.
using BranchAction = std::function<bool(Mql5Executor&)>;

// Takes one statement from the budget and executes it; with the budget at 0 it only stops.
bool exec_statement(Mql5Executor& executor, const Mql5Stmt& stmt);

// Runs the branch the condition decides, or both on copies of the state, and joins them.
bool exec_branches(Mql5Executor& executor, const SymbolicCond& cond, const BranchAction& then_action,
                   const BranchAction& else_action);

// The state where the two paths meet; path conditions, aliases and receivers are the then-state's.
[[nodiscard]] ExecState merge_states(const Mql5Executor& executor, const SymbolicCond& cond, ExecState then_state,
                                     ExecState else_state);

}  // namespace velmar::mql5
