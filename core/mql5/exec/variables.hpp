#pragma once
// What a variable reads as: the value the code stored, a part of a container, an indicator
// handle, an input, a constant, a kept variable or the default of its declared type; and the
// declared type of what an expression names.
//   read_variable(executor, executor.state, Place::global("MODE_SMA"));  // the constant MODE_SMA
//   type_of(executor, member_expr);  // the field's type in the struct table
#include <optional>
#include <string_view>

#include "mql5/exec/exec_state.hpp"
#include "mql5/exec/place.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

// The integer types: a cast truncates toward zero and an unset variable reads 0.
[[nodiscard]] bool is_integer_type(std::string_view type);

// The place's value in `state`, never changing it.
[[nodiscard]] SymbolicValue read_variable(const Mql5Executor& executor, const ExecState& state, const Place& place);

// The declared type of the variable, field or element the expression names.
[[nodiscard]] std::optional<std::string_view> type_of(const Mql5Executor& executor, const Mql5Expr& expr);

// At least two characters, only "A"-"Z", "0"-"9" and "_", at least one letter.
[[nodiscard]] bool is_constant_name(std::string_view text);

// The text holds "Digits".
[[nodiscard]] bool mentions_digits(std::string_view text);

}  // namespace velmar::mql5
