#pragma once
// The tables of the variables the tick handlers keep from one tick to the next: which they
// are, what the main tick reads for them, and why one could not be rebuilt.
#include <map>
#include <string>

#include "mql5/exec/kept_assignments.hpp"
#include "mql5/value/symbolic_value.hpp"
#include "mql5/value/value_walks.hpp"

namespace velmar::mql5 {

struct KeptTables {
  NameSet variables;  // the kept-variable names
  std::map<std::string, SymbolicValue, std::less<>> values;     // what a read of the variable answers
  std::map<std::string, SymbolicValue, std::less<>> end_forms;  // the usual end-of-tick value
  std::map<std::string, std::string, std::less<>> reasons;      // why it could not be rebuilt
  std::map<std::string, KeptAssignment, std::less<>> assignments;  // noted in the probe tick
};

}  // namespace velmar::mql5
