#pragma once
// The 121 built-in node kinds, the registry built from them anew on every call, and the one
// registry of them that the process builds once and shares.
//   VELMAR_TRY(Registry registry, build_registry());
//   VELMAR_TRY(const Registry* shared, official_registry());
//   VELMAR_TRY(const Definition* rsi, shared->get("official.rsi@1"));
#include <vector>

#include "composition/definition.hpp"
#include "composition/registry.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// The built-in definitions in their fixed order: "math.window@1" first, "official.world_series@1" last.
[[nodiscard]] std::vector<Definition> official_definitions();

// `official_definitions` checked and filed by `index_definitions`.
[[nodiscard]] Result<Registry> build_registry();

// The registry of `build_registry`, built on the first call (from any thread) and kept, immutable,
// for the life of the process; a failure to build it is kept and answered the same way.
[[nodiscard]] Result<const Registry*> official_registry();

}  // namespace velmar::composition
