#pragma once
// The rows each family of built-ins adds to call_builtin's dispatch, and what the families share.
// A name appears in one row of one table only.
#include <cstddef>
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

// One call of a built-in as call_builtin received it.
struct BuiltinCall {
  Mql5Executor& executor;
  std::string_view name;
  const std::vector<Mql5Expr>& args;
  ByteSpan span;
};

// Matched before any argument is evaluated: it evaluates what it reads and takes places as places.
struct EarlyBuiltin {
  std::string_view name;
  SymbolicValue (*answer)(const BuiltinCall& call);
};

// Answered from the arguments, all evaluated left to right first.
struct LaterBuiltin {
  std::string_view name;
  SymbolicValue (*answer)(const BuiltinCall& call, const std::vector<SymbolicValue>& values);
};

// No value, or an unknown with one reason.
struct FixedResult {
  bool no_value = false;
  ReasonKind kind = ReasonKind::untraced;
  std::string_view text;
};

// Answered the same whatever the arguments (still evaluated first).
struct FixedBuiltin {
  std::string_view name;
  FixedResult result;
};

// Reasons more than one family gives.
inline constexpr std::string_view values_copied = "how many values were copied";
inline constexpr std::string_view text_reason = "text";
inline constexpr std::string_view symbol_specification = "the symbol's specification";

// Argument i evaluated, or Unset when the call has fewer.
[[nodiscard]] SymbolicValue eval_arg(const BuiltinCall& call, std::size_t i);

// The tables, each in the file of its family.
[[nodiscard]] std::span<const EarlyBuiltin> series_early_builtins();
[[nodiscard]] std::span<const LaterBuiltin> series_later_builtins();
[[nodiscard]] std::span<const EarlyBuiltin> time_early_builtins();
[[nodiscard]] std::span<const LaterBuiltin> time_later_builtins();
[[nodiscard]] std::span<const EarlyBuiltin> symbol_early_builtins();
[[nodiscard]] std::span<const LaterBuiltin> symbol_later_builtins();
[[nodiscard]] std::span<const EarlyBuiltin> math_early_builtins();
[[nodiscard]] std::span<const LaterBuiltin> math_later_builtins();
[[nodiscard]] std::span<const EarlyBuiltin> trade_early_builtins();
[[nodiscard]] std::span<const LaterBuiltin> trade_later_builtins();
[[nodiscard]] std::span<const FixedBuiltin> fixed_builtins();

}  // namespace velmar::mql5::internal
