#pragma once
// May a new connection be added to a saved graph? The edge is added to a copy, then its target
// and every node downstream of it are checked leniently on sample data: an input that is not
// connected yet is no error while the user is still wiring the graph.
//   VELMAR_CHECK(validate_connection(graph, edge));   // "unit", "occupied_input", ... or nothing
#include <string_view>

#include "composition/registry.hpp"
#include "strategy/graph_document.hpp"
#include "support/coded_error.hpp"

namespace velmar::editor {

// Refuses a taken edge id, then checks the edge's target and everything downstream of it.
[[nodiscard]] support::Result<void> validate_connection(const strategy::GraphDocument& graph, const strategy::GraphEdge& edge);

// The connections that end at the node are acceptable: for Long entry and Long exit their ports
// and sources, for any other node its upstream resolved leniently on sample data.
[[nodiscard]] support::Result<void> check_edge_ports(const composition::Registry& registry, const strategy::GraphDocument& graph,
                                                     std::string_view node_id);

// The source of a Long entry's or Long exit's "signal" gives a condition on the run timeframe.
[[nodiscard]] support::Result<void> check_signal_connection(const composition::Registry& registry,
                                                            const strategy::GraphDocument& graph, std::string_view source_id);
// The source of a Long entry's "stop" or "target" gives a price on the run timeframe.
[[nodiscard]] support::Result<void> check_level_connection(const composition::Registry& registry,
                                                           const strategy::GraphDocument& graph, std::string_view source_id);

}  // namespace velmar::editor
