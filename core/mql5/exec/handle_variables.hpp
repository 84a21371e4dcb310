#pragma once
// The variables that hold an indicator handle: those the code sets from a call of an indicator
// function, each with the one call it holds or marked as holding more than one.
//   find_handle_variables(executor);  // before the globals and OnInit run
//   executor.handle_variables.at("ma");  // the iMA call
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

using HandleVariables = std::map<std::string, std::optional<Shared<IndicatorCall>>, std::less<>>;

// For each declarator in the statement and the statements nested in it whose initializer calls
// an indicator function or iCustom: (the declared name, the initializer) appended to `handles`.
void find_indicator_handles(const Mql5Stmt& stmt, std::vector<std::pair<std::string, const Mql5Expr*>>& handles);

// Notes that `name` is set from `call`: the same call on another symbol makes the symbol vary,
// another call leaves the variable with no single call.
void note_handle(HandleVariables& table, const std::string& name, const Shared<IndicatorCall>& call);

// Fills the executor's handle variables: assignments and declarations in the functions, then the
// globals, each call evaluated where only the inputs have values.
void find_handle_variables(Mql5Executor& executor);

}  // namespace velmar::mql5
