#pragma once
// Rebuilding the variables the tick handlers keep from one tick to the next as series over
// candles: candles since a condition held and the value a series had when a condition last held.
// A variable that cannot be rebuilt gets a short reason in plain words instead.
//   classify_kept_variables(executor, {{"level", select_value(up, close, kept_level)}});
//   executor.kept.values.at("level");  // the close when up last held
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

// A kept variable and the value it holds at the end of the probe tick.
using KeptEndValue = std::pair<std::string, SymbolicValue>;

// Fills the kept values, end forms and reasons of the executor for every variable of `input`,
// and names the comparisons it makes in this thread's value registry.
void classify_kept_variables(Mql5Executor& executor, std::vector<KeptEndValue> input);

// Every result of the value is 0 or 1, true or false, a condition, or the variable `name` itself.
[[nodiscard]] bool is_flag_value(const SymbolicValue& value, std::string_view name);

// How a label shows a number a variable was set to: whole numbers as integers (the nearest limit
// of the 64-bit range beyond it), any other the shortest decimal that reads back the same.
[[nodiscard]] std::string label_number(double value);

}  // namespace velmar::mql5
