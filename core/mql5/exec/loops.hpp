#pragma once
// Loops without iterating them: a loop that only finds the highest or lowest element of a
// copied array becomes an extreme over its candles; any other loop runs its body once and
// every variable it changes becomes unknown, pointing at the loop's line.
//   exec_loop(executor, stmt.span.start, &loop.cond, {}, *loop.body);  // a while loop
#include <cstdint>
#include <vector>

#include "mql5/parser/syntax_tree.hpp"

namespace velmar::mql5 {

class Mql5Executor;

// `cond` is null for a for loop without one.
void exec_loop(Mql5Executor& executor, std::uint64_t start, const Mql5Expr* cond,
               const std::vector<Mql5Expr>& steps, const Mql5Stmt& body);

}  // namespace velmar::mql5
