#pragma once
// The editor's node catalog: every kind it can draw, with ports, params, documentation and flags,
// built anew from the registry on every call.
//   VELMAR_TRY(nlohmann::json catalog, node_catalog());
//   catalog["nodes"].front()["kind"];   // "prototype.basic@1"
#include <nlohmann/json.hpp>

#include "support/coded_error.hpp"

namespace velmar::editor {

// {"categories", "groups", "nodes", "version"}: the prototype, the market reference, every
// "official." registry kind in ascending kind order, then Long entry and Long exit.
[[nodiscard]] support::Result<nlohmann::json> node_catalog();

}  // namespace velmar::editor
