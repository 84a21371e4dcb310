#pragma once
// The signature of a strategy variant: a digest of what the graph computes, blind to node
// positions, the viewport, edge ids and each node's look. Stored in the tries journal, so the
// canonical text must never change.
//   std::string sig = strategy_signature(graph);     // 64 lowercase hex digits
//   std::string file = signals_signature(sha256);    // "signals:<sha256>"
#include <string>
#include <string_view>

#include "strategy/graph_document.hpp"
#include "support/json.hpp"

namespace velmar::strategy {

// [[nodes sorted by id], [edges sorted by their compact text]] as a JSON value.
[[nodiscard]] support::Json canonical_strategy(const GraphDocument& graph);
// SHA-256 of the compact canonical text of canonical_strategy.
[[nodiscard]] std::string strategy_signature(const GraphDocument& graph);
// "signals:" followed by the signals file's digest.
[[nodiscard]] std::string signals_signature(std::string_view file_sha256);

}  // namespace velmar::strategy
