/*
 * Finds the globals and member fields that the tick handlers can change by following calls from
 * them. function_summaries records what each function assigns and calls, reach walks those calls
 * from the handlers that exist, and find_kept_variables keeps the assigned names that are globals
 * or members.
 */
#include "mql5/exec/kept_variables.hpp"

#include <map>
#include <string>
#include <vector>

#include "mql5/exec/exec_state.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/exec/visitors.hpp"

namespace velmar::mql5 {
namespace {

// The names each function assigns and calls; a method shares the set of a free function of its name.
using Summaries = std::map<std::string, AssignedAndCalled, std::less<>>;

Summaries function_summaries(const Mql5Program& program) {
  Summaries summaries;
  for (const Mql5Function& f : program.functions) {
    // Overloads share one entry as well, so reaching one of them counts the assignments of all.
    AssignedAndCalled& names = summaries[f.name];
    for (const Mql5Stmt& stmt : f.body) collect_assigned_and_called(stmt, names);
  }
  return summaries;
}

NameSet reach(const Summaries& summaries, const Mql5Executor& executor) {
  NameSet reached;
  std::vector<std::string> todo;
  for (const std::string_view root : tick_handlers) {
    if (executor.functions.contains(root) && reached.emplace(root).second) todo.emplace_back(root);
  }
  while (!todo.empty()) {
    const auto summary = summaries.find(todo.back());
    todo.pop_back();
    if (summary == summaries.end()) continue;  // a built-in
    for (const std::string& called : summary->second.called) {
      // Queued only on its first insertion, which is what ends the walk when functions call each
      // other in a circle.
      if (reached.insert(called).second) todo.push_back(called);
    }
  }
  return reached;
}

}  // namespace

NameSet find_kept_variables(const Mql5Executor& executor) {
  const Summaries summaries = function_summaries(executor.program);
  NameSet members;
  extend_name_set(members, executor.program.structs);
  NameSet kept;
  for (const std::string& function : reach(summaries, executor)) {
    const auto summary = summaries.find(function);
    if (summary == summaries.end()) continue;
    for (const std::string& name : summary->second.assigned) {
      // Members match by bare name, whichever class declares the field.
      if (executor.global_types.contains(name) || members.contains(name)) kept.insert(name);
    }
  }
  return kept;
}

}  // namespace velmar::mql5
