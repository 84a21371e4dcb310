/*
 * Runs a user function symbolically: its arguments are bound in a new frame, its body is executed,
 * and the ways it ended are folded into one value and one state. Ends are collected in the top
 * entry of return_paths, pushed and popped together with the frame, so nested calls keep theirs
 * apart. The folded state replaces the executor's, which carries the function's writes to globals
 * back to the caller.
 */
#include "mql5/exec/calls.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "mql5/exec/call_path.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/exec/expressions.hpp"
#include "mql5/exec/statements.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/value_algebra.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;

constexpr std::string_view recursive_suffix = " (recursive)";

// The frame count includes the globals frame, so the limit allows one call fewer than max_frames.
// The second test counts active calls by name alone.
bool refused(const Mql5Executor& executor, std::string_view name) {
  const auto& frames = executor.state.frames;
  return frames.size() >= max_frames ||
         std::ranges::count(frames, name, &Frame::name) >= static_cast<std::ptrdiff_t>(max_active_calls_of_one_function);
}

// A return value OnInit gives when it fails: an INIT_ code other than success, or a number not 0.
bool is_init_failure(const V& value) {
  if (const auto* k = value.as<V::NamedConstant>()) {
    const std::string_view name = *k->name;
    return name.size() > 4 && name.starts_with("INIT_") && name != "INIT_SUCCEEDED";
  }
  // Negating the equality makes NaN a failure too. A value that is neither a number nor a named
  // constant, such as an unknown one, is no failure, so its path is kept.
  const auto* n = value.as<V::Number>();
  return n != nullptr && !(n->value == 0);
}

// The parameters bound in the caller's frames: by reference to a place, or by value.
[[gnu::noinline]] Frame new_frame(Mql5Executor& executor, const Mql5Function& function, const std::vector<Mql5Expr>& args,
                const std::optional<Receiver>& receiver, ByteSpan span) {
  Frame frame;
  frame.name = function.name;
  frame.receiver = receiver;
  // The new frame is not pushed yet, so innermost() is still the caller. The arguments below are
  // resolved there for the same reason.
  frame.call_path = call_path_id(executor.innermost().call_path, span);
  for (std::size_t i = 0; i < function.params.size(); ++i) {
    const Mql5Param& param = function.params[i];
    frame.types[param.name] = param.type;
    // A passed argument wins over the default. With neither, the parameter keeps its declared type
    // but gets no value.
    const Mql5Expr* arg = i < args.size() ? &args[i] : param.default_value ? &*param.default_value : nullptr;
    if (arg == nullptr) continue;
    const std::optional<Place> place = resolve_place(executor, *arg);
    // A struct is aliased even without "&". A by-reference parameter given something that is no
    // place, such as the literal 4, falls back to a local value.
    if (place && (param.by_ref || executor.program.structs.contains(param.type))) {
      frame.aliases.insert_or_assign(param.name, *place);
    } else {
      frame.vars.insert_or_assign(param.name, cast_to_type(param.type, eval_expr(executor, *arg)));
    }
  }
  return frame;
}

// Every path folded into one, an earlier return tested before a later one.
[[gnu::noinline]] std::pair<ExecState, V> fold_paths(const Mql5Executor& executor, std::vector<ReturnPath> paths) {
  // Needs at least one path. The last one is the fallback and its conditions are not tested:
  // returns 1 under a, 2 under b and 3 at the end fold to a ? 1 : (b ? 2 : 3).
  ExecState state = std::move(paths.back().state);
  V value = std::move(paths.back().value);
  for (std::size_t j = paths.size() - 1; j-- > 0;) {
    ReturnPath& path = paths[j];
    const SymbolicCond c = combine_conditions(std::move(path.conds), ListKind::and_);
    value = select_value(c, path.value, value);
    state = merge_states(executor, c, std::move(path.state), std::move(state));
  }
  return {std::move(state), std::move(value)};
}

}  // namespace

SymbolicValue call_function(Mql5Executor& executor, const Mql5Function& function, const std::vector<Mql5Expr>& args,
                            const std::optional<Receiver>& receiver, ByteSpan span) {
  // Checked before the arguments are bound, so a refused call evaluates none of them and leaves
  // the state as it was.
  if (refused(executor, function.name)) {
    return V::unknown(ReasonKind::unknown_function, function.name + std::string(recursive_suffix));
  }
  Frame frame = new_frame(executor, function, args, receiver, span);
  executor.state.frames.push_back(std::move(frame));
  executor.return_paths.emplace_back();
  bool stopped = false;
  for (const Mql5Stmt& stmt : function.body) {
    if ((stopped = exec_statement(executor, stmt))) break;
  }
  std::vector<ReturnPath> paths = std::move(executor.return_paths.back());
  executor.return_paths.pop_back();
  if (function.name == "OnInit") std::erase_if(paths, [](const ReturnPath& p) { return is_init_failure(p.value); });
  if (!stopped) {
    // Copied first, because the exchange below empties the state that innermost() reads from.
    std::vector<SymbolicCond> conds = executor.innermost().conds;
    paths.push_back(ReturnPath{std::move(conds), std::exchange(executor.state, ExecState{}), V()});
  }
  // Reached only when the body stopped and no path is left, so the state was not moved away and
  // still holds this call's frame. Writes made so far stay.
  if (paths.empty()) {
    executor.state.frames.pop_back();
    return V::unknown(ReasonKind::too_many_cases, "");
  }
  auto [state, value] = fold_paths(executor, std::move(paths));
  executor.state = std::move(state);
  // The folded state still has the function's frame on top, since each path was saved inside the
  // call.
  executor.state.frames.pop_back();
  return cast_to_type(function.return_type, value);
}

SymbolicValue value_or_default(Mql5Executor& executor, const Mql5Expr* expr, SymbolicValue default_value) {
  return expr != nullptr ? eval_expr(executor, *expr) : std::move(default_value);
}

}  // namespace velmar::mql5
