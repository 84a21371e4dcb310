/*
 * Collects the definitions behind a run's steps with a worklist: each new kind is looked up in the
 * registry and, if composite, adds the kinds of its own steps to the work.
 */
#include "runs/used_definitions.hpp"

#include <map>
#include <string>

namespace velmar::runs {

support::Result<std::vector<composition::Definition>> used_definitions(const composition::Registry& registry,
                                                                       const std::vector<strategy::GraphStep>& steps) {
  std::vector<std::string> work;
  for (const strategy::GraphStep& step : steps) work.push_back(step.kind);
  std::map<std::string, const composition::Definition*, std::less<>> used;
  while (!work.empty()) {
    const std::string kind = std::move(work.back());
    work.pop_back();
    // Besides removing duplicates, this ends the walk even if composites refer to each other in a
    // circle.
    if (used.contains(kind)) continue;
    VELMAR_TRY(const composition::Definition* definition, registry.get(kind));
    if (const composition::Composition* body = definition->body.composition())
      for (const composition::Step& step : body->steps) work.push_back(step.definition);
    used.emplace(kind, definition);
  }
  std::vector<composition::Definition> out;
  out.reserve(used.size());
  // The map yields ascending kinds, and the copies do not depend on the registry's lifetime.
  for (const auto& [kind, definition] : used) out.push_back(*definition);
  return out;
}

}  // namespace velmar::runs
