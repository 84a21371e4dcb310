/*
 * Keeps one registry per thread and stores, replaces and looks up comparison names in it by id;
 * the slot counter lives in the same registry.
 */
#include "mql5/value/value_registry.hpp"

#include <utility>

namespace velmar::mql5 {

ValueRegistry& value_registry_access() {
  thread_local ValueRegistry registry;
  return registry;
}

std::optional<RegistryEntry> value_registry_insert(ValueRegistry& registry, std::int64_t id, std::string_view name,
                                                   ComparisonOp op) {
  RegistryEntry entry{std::string(name), op};
  // Passing entry as an lvalue copies it into the map, so it is still intact for the exchange
  // below when the id is already taken.
  auto [at, inserted] = registry.entries.try_emplace(id, entry);
  if (inserted) return std::nullopt;
  return std::exchange(at->second, std::move(entry));
}

std::optional<std::string> value_registry_lookup(const ValueRegistry& registry, std::int64_t id, ComparisonOp op) {
  const auto at = registry.entries.find(id);
  if (at == registry.entries.end()) return std::nullopt;
  if (at->second.op == op) return at->second.name;
  return "not " + at->second.name;
}

std::uint64_t& value_registry_slot() { return value_registry_access().next_slot; }

}  // namespace velmar::mql5
