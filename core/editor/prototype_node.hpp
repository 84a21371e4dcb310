#pragma once
// The base catalog the node catalog starts from: the placeholder kind for trying the editor.
//   nlohmann::json base = prototype_node_definition();   // {"categories", "nodes", "version"}
#include <nlohmann/json.hpp>

namespace velmar::editor {

// {"version": 1, "categories": [{"id": "data", "label": "Prototype"}], "nodes": [the prototype entry]}.
[[nodiscard]] nlohmann::json prototype_node_definition();

}  // namespace velmar::editor
