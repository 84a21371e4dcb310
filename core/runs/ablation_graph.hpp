#pragma once
// The graph side of an ablation: the single conditions under the AND/OR trees of a strategy, and
// a copy of the graph without one of them.
//   std::vector<std::string> leaves;
//   collect_condition_leaves(graph, compiled.entry_source_id, leaves);   // AND(a, OR(b, c)) -> a, b, c
//   auto copy = graph_without_condition(graph, "b");                     // AND(a, c)
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "strategy/graph_document.hpp"

namespace velmar::runs {

inline constexpr std::string_view kAndKind = "official.and@1";
inline constexpr std::string_view kOrKind = "official.or@1";

// The edges whose target is `node_id`, in document order.
[[nodiscard]] std::vector<const strategy::GraphEdge*> edges_into_node(const std::vector<strategy::GraphEdge>& edges,
                                                            std::string_view node_id);
// The source node ids of the edges, in list order.
[[nodiscard]] std::vector<std::string> edge_sources(const std::vector<const strategy::GraphEdge*>& edges);

// Appends the conditions under `node_id`: an AND or OR is walked through its inputs in port-name
// order, anything else is a leaf, listed once where it is first reached.
void collect_condition_leaves(const strategy::GraphDocument& graph, std::string_view node_id, std::vector<std::string>& leaves);

// The Long exit nodes whose "signal" input comes straight from `node_id`, in edge order.
[[nodiscard]] std::vector<std::string> exit_nodes_fed_by(const strategy::GraphDocument& graph, std::string_view node_id);

// The graph with every AND or OR that `condition` feeds replaced by its other input, and without
// the Long exits it feeds directly; none when it feeds both inputs of one AND or OR.
[[nodiscard]] std::optional<strategy::GraphDocument> graph_without_condition(const strategy::GraphDocument& graph,
                                                                   std::string_view condition);

}  // namespace velmar::runs
