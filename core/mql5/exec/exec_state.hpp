#pragma once
// The part of the executor that branches copy, joins merge and a `return` snapshots: the call
// frames with their variables and path conditions, the globals and the arrays set as series.
// Values share their children, so a copy costs one pass over the maps.
//   ExecState saved = executor.state;      // before a branch
//   remove_variable(frame.vars, "rates");  // rates, rates[] and rates.high go
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mql5/exec/place.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"
#include "mql5/value/value_walks.hpp"

namespace velmar::mql5 {

using Variables = std::map<std::string, SymbolicValue, std::less<>>;

// One active call.
struct Frame {
  std::vector<SymbolicCond> conds;  // what holds on the current path within this call, innermost last
  std::string name;                 // the function's; "<globals>" for the bottom frame
  std::optional<Receiver> receiver;  // set for a method call
  Variables vars;                    // locals and by-value parameters, with their "." and "[]" parts
  std::map<std::string, Place, std::less<>> aliases;  // by-reference parameters
  std::map<std::string, std::string, std::less<>> types;  // declared type of each local and parameter
  std::uint64_t call_path = 0;  // the chain of call sites that led here; 0 for the globals frame
};

inline constexpr std::string_view globals_frame_name = "<globals>";

struct ExecState {
  std::vector<Frame> frames;  // never empty while code runs
  Variables globals;
  std::set<std::string, std::less<>> as_series;  // place keys marked by ArraySetAsSeries
};

// One way a call ended.
struct ReturnPath {
  std::vector<SymbolicCond> conds;  // the innermost frame's path conditions then
  ExecState state;
  SymbolicValue value;
};

// Removes `name` and every entry named `name` followed by "." or "[" and more.
void remove_variable(Variables& vars, std::string_view name);

// Removes every entry whose kept base name (kept_assignments.hpp) is one of `names`.
void remove_base_names(Variables& vars, const NameSet& names);

// Adds the name of every member field of every class and struct.
void extend_name_set(NameSet& names, const std::map<std::string, std::vector<Mql5Field>, std::less<>>& structs);

// The names of the entries that are not a count of the day's entries, every "[]" removed.
[[nodiscard]] std::vector<std::string> array_names(const Variables& vars);

// The name with every "[]" removed: how texts show a kept variable.
[[nodiscard]] std::string display_name(std::string_view name);

}  // namespace velmar::mql5
