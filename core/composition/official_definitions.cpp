/*
 * Joins nine tables of node kinds into one list in a fixed order and indexes it, either into a
 * fresh registry or into one kept by the process.
 */
#include "composition/official_definitions.hpp"

#include "composition/arithmetic_kinds.hpp"
#include "composition/base_kinds.hpp"
#include "composition/candle_kinds.hpp"
#include "composition/comparison_kinds.hpp"
#include "composition/indicator_kinds.hpp"
#include "composition/time_kinds.hpp"
#include "composition/world_series.hpp"

namespace velmar::composition {

std::vector<Definition> official_definitions() {
  std::vector<Definition> out;
  // Only a size hint: another count would cost a reallocation or some spare room, not a wrong
  // list.
  out.reserve(121);
  // Places 1-13, 14-22, 23-24 (the base table), 25-74, 75-107, 108-114, 115-118, 119-120, 121.
  for (auto table :
       {base_definitions, comparison_definitions, timeframe_definitions, indicator_definitions, candle_definitions,
        arithmetic_definitions, time_definitions, memory_definitions, world_series_definition}) {
    for (Definition& d : table()) out.push_back(std::move(d));
  }
  return out;
}

Result<Registry> build_registry() { return index_definitions(official_definitions()); }

Result<const Registry*> official_registry() {
  // A function-local static is initialised once even when several threads arrive together, and the
  // returned pointer refers into it.
  static const Result<Registry> built = build_registry();
  if (!built) return std::unexpected(built.error());
  return &*built;
}

}  // namespace velmar::composition
