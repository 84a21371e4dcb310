/*
 * Builds an index of node definitions by kind id and answers lookups from it. index_definitions
 * files the whole set first, then checks each definition against it while collecting references,
 * and last orders those references. A caller gets a Registry only when all three stages pass.
 */
#include "composition/registry.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "composition/implementation_ports.hpp"
#include "composition/internal/definition_checks.hpp"
#include "composition/topological_order.hpp"

namespace velmar::composition {

Result<const Definition*> Registry::get(std::string_view kind) const {
  auto found = by_kind_.find(kind);
  if (found == by_kind_.end()) {
    return fail(CodedError::make_owned("unknown_definition", "Unknown pinned definition: " + std::string(kind)));
  }
  // Points into the map, so it must not be used after the registry is gone.
  return &found->second;
}

std::vector<Definition> Registry::definitions() const {
  std::vector<Definition> out;
  out.reserve(by_kind_.size());
  for (const auto& [kind, definition] : by_kind_) out.push_back(definition);
  return out;
}

Result<Registry> index_definitions(std::vector<Definition> definitions) {
  if (definitions.size() > kMaxDefinitions) {
    return fail("size_limit", "The initial registry supports at most 256 official definitions.");
  }
  // Keeps repeated ids that the map below merges, so the final ordering can still refuse them as
  // duplicates.
  std::vector<std::string> kinds;
  kinds.reserve(definitions.size());
  Registry registry;
  for (auto& definition : definitions) {
    kinds.push_back(definition.kind);
    std::string kind = definition.kind;
    registry.by_kind_.insert_or_assign(std::move(kind), std::move(definition));
  }
  std::vector<Edge> references;
  auto is_filed = [&](std::string_view kind) -> const Definition* {
    auto found = registry.by_kind_.find(kind);
    return found == registry.by_kind_.end() ? nullptr : &found->second;
  };
  // Runs after all are filed, so a definition may refer to one that comes later in the input.
  for (const auto& [kind, definition] : registry.by_kind_) {
    VELMAR_CHECK(internal::check_definition(definition, is_filed, references));
  }
  VELMAR_CHECK(topological_order(std::move(kinds), std::move(references)));
  return registry;
}

}  // namespace velmar::composition
