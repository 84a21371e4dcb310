#pragma once
// The parts of expression evaluation that live in their own files.
#include "mql5/byte_span.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5::internal {

// One more statement or expression under way, unless max_nesting are.
class NestingGuard {
 public:
  explicit NestingGuard(Mql5Executor& executor) : executor_(executor), entered_(executor.nesting < max_nesting) {
    if (entered_) ++executor.nesting;
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  ~NestingGuard() {
    if (entered_) --executor_.nesting;
  }
  [[nodiscard]] bool entered() const { return entered_; }

 private:
  Mql5Executor& executor_;
  bool entered_;
};

// The span of a condition built in the innermost frame.
[[nodiscard]] inline CondSpan cond_span(const Mql5Executor& executor, ByteSpan span) {
  return CondSpan{span.start, span.end, executor.innermost().call_path};
}

// Drops the path conditions from `depth` on.
inline void cut_conditions(Frame& frame, std::size_t depth) {
  frame.conds.erase(frame.conds.begin() + static_cast<std::ptrdiff_t>(depth), frame.conds.end());
}

// The innermost frame's path conditions while `eval` runs under `cond`, cut back after.
template <class F>
SymbolicValue under_condition(Mql5Executor& executor, const SymbolicCond& cond, F&& eval) {
  const std::size_t depth = executor.innermost().conds.size();
  executor.innermost().conds.push_back(cond);
  SymbolicValue value = eval();
  cut_conditions(executor.innermost(), depth);
  return value;
}

// The innermost frame holds the name as an alias, a declared type or a variable.
[[nodiscard]] inline bool frame_declares(const Mql5Executor& executor, std::string_view name) {
  const Frame& frame = executor.innermost();
  return frame.aliases.contains(name) || frame.types.contains(name) || frame.vars.contains(name);
}

// A Number node of this value.
[[nodiscard]] inline bool is_number_literal(const Mql5Expr& expr, double value) {
  const auto* n = expr.as<expr::Number>();
  return n != nullptr && n->value == value;
}

// A binary operator or math function by its text.
[[nodiscard]] SymbolicValue apply_operator(std::string_view op, const SymbolicValue& left, const SymbolicValue& right);

// x = x + 1 (x written alike on both sides) or x += 1: a step of one.
[[nodiscard]] bool assignment_step(const Mql5Executor& executor, const expr::Assign& assign);

[[nodiscard]] SymbolicValue eval_name(Mql5Executor& executor, const Mql5Expr& expr, const expr::Name& name);
[[nodiscard]] SymbolicValue eval_member(Mql5Executor& executor, const Mql5Expr& expr, const expr::Member& member);
[[nodiscard]] SymbolicValue eval_index(Mql5Executor& executor, const expr::Index& index);
[[nodiscard]] SymbolicValue eval_call(Mql5Executor& executor, const Mql5Expr& expr, const expr::Call& call);
[[nodiscard]] SymbolicValue eval_assign(Mql5Executor& executor, const Mql5Expr& expr, const expr::Assign& assign);

}  // namespace velmar::mql5::internal
