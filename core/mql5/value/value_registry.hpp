#pragma once
// Readable names for the comparisons the executor makes up (which of two assignments of a kept
// variable happened last, for instance), one registry per thread, kept for the thread's life.
//   std::uint64_t& slot = value_registry_slot();
//   const std::int64_t id = -static_cast<std::int64_t>(slot++) - 2;  // -2, -3, ...
//   value_registry_insert(value_registry_access(), id, "stop was set last", ComparisonOp::ge);
//   value_registry_lookup(value_registry_access(), id, ComparisonOp::lt);  // "not stop was set last"
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

struct RegistryEntry {
  std::string name;
  ComparisonOp op;  // of the comparison when it was registered
};

struct ValueRegistry {
  std::map<std::int64_t, RegistryEntry> entries;  // by synthetic comparison id
  std::uint64_t next_slot = 0;                    // the counter ids are drawn from; never reset
};

// This thread's registry, created empty on first use.
[[nodiscard]] ValueRegistry& value_registry_access();

// Stores the name and operator under the id; answers the entry it replaced, if any.
std::optional<RegistryEntry> value_registry_insert(ValueRegistry& registry, std::int64_t id, std::string_view name,
                                                   ComparisonOp op);

// The name when asked with the registered operator, "not " and the name with any other, nothing
// for an id never registered.
[[nodiscard]] std::optional<std::string> value_registry_lookup(const ValueRegistry& registry, std::int64_t id,
                                                               ComparisonOp op);

// This thread's counter of synthetic ids: its user reads it and writes it back one higher.
[[nodiscard]] std::uint64_t& value_registry_slot();

}  // namespace velmar::mql5
