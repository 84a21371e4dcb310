#pragma once
// The rows each family of built-ins adds to call_builtin's dispatch, and what the families share.
// A name appears in one row of one table only.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "mql5/byte_span.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {
class Mql5Executor;
}

namespace velmar::mql5::internal {

// Argument positions, bit i for argument i.
using ArgMask = std::uint64_t;
inline constexpr ArgMask every_argument = ~ArgMask{0};  // however many the call has
[[nodiscard]] constexpr ArgMask arguments(std::initializer_list<int> positions) {
  ArgMask mask = 0;
  for (const int i : positions) mask |= ArgMask{1} << i;
  return mask;
}
[[nodiscard]] constexpr ArgMask first_arguments(int n) { return (ArgMask{1} << n) - 1; }

// One call of a built-in as call_builtin received it.
struct BuiltinCall {
  Mql5Executor& executor;
  std::string_view name;
  const std::vector<Mql5Expr>& args;
  ByteSpan span;
};

// A built-in: the arguments it evaluates, left to right, before it answers (the others it takes
// as places or leaves alone), and its answer from their values, indexed by position (Unset where
// an argument was not evaluated or is missing). Every argument evaluated is a later name;
// any other mask an early one.
struct BuiltinRow {
  std::string_view name;
  ArgMask evaluated;
  SymbolicValue (*answer)(const BuiltinCall& call, const std::vector<SymbolicValue>& values);
};

// No value, or an unknown with one reason.
struct FixedResult {
  bool no_value = false;
  ReasonKind kind = ReasonKind::untraced;
  std::string_view text;
};

// Answered the same whatever the arguments, all evaluated first.
struct FixedBuiltin {
  std::string_view name;
  FixedResult result;
};

// Reasons more than one family gives.
inline constexpr std::string_view values_copied = "how many values were copied";
inline constexpr std::string_view text_reason = "text";
inline constexpr std::string_view symbol_setting_text = "the symbol's specification";

// The arguments of the mask evaluated in order, Unset at the other positions. Out of line, so
// that nested calls keep only this and their caller's small frame on the stack.
[[nodiscard]] std::vector<SymbolicValue> eval_args(Mql5Executor& executor, const std::vector<Mql5Expr>& args,
                                                   ArgMask evaluated);

// The tables, each in the file of its family.
[[nodiscard]] std::span<const BuiltinRow> series_builtins();
[[nodiscard]] std::span<const BuiltinRow> time_builtins();
[[nodiscard]] std::span<const BuiltinRow> symbol_builtins();
[[nodiscard]] std::span<const BuiltinRow> math_builtins();
[[nodiscard]] std::span<const BuiltinRow> trade_builtins();
[[nodiscard]] std::span<const FixedBuiltin> fixed_builtins();

}  // namespace velmar::mql5::internal
