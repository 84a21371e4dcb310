#pragma once
// The 121 built-in node kinds and the registry built from them, anew on every call.
//   VELMAR_TRY(Registry registry, build_registry());
//   VELMAR_TRY(const Definition* rsi, registry.get("official.rsi@1"));
#include <vector>

#include "composition/definition.hpp"
#include "composition/registry.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// The built-in definitions in their fixed order: "math.window@1" first, "official.world_series@1" last.
[[nodiscard]] std::vector<Definition> official_definitions();

// `official_definitions` checked and filed by `index_definitions`.
[[nodiscard]] Result<Registry> build_registry();

}  // namespace velmar::composition
