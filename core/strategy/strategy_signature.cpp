/*
 * Reduces a strategy graph to a JSON value that does not depend on document order, then hashes its
 * compact text. Nodes and edges are copied into arrays holding only the fields that count, and
 * each list is sorted before it is printed.
 */
#include "strategy/strategy_signature.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "strategy/graph_step.hpp"
#include "support/digest.hpp"

namespace velmar::strategy {

using support::Json;

namespace {

// The compact text of a value read from JSON (valid UTF-8, finite numbers), so it cannot fail.
std::string compact(const Json& value) { return support::json_to_vec(value).value_or(std::string()); }

// Sorts pointers, so the graph stays untouched. Nodes that share an id keep their document order,
// and for those the order does reach the digest.
Json canonical_nodes(const GraphDocument& graph) {
  std::vector<const GraphNode*> order;
  order.reserve(graph.nodes.size());
  for (const GraphNode& node : graph.nodes) order.push_back(&node);
  std::ranges::stable_sort(order, [](const GraphNode* a, const GraphNode* b) { return a->id < b->id; });
  Json out = Json::array();
  for (const GraphNode* node : order) out.push_back(Json::array({node->id, node->kind, Json(graph_step_params(node->params))}));
  return out;
}

// A repeated edge is kept, so it changes the digest. Edges from one port are ordered by target:
// ["price","value","rsi","b"] comes before ["price","value","rsi","source"].
Json canonical_edges(const GraphDocument& graph) {
  std::vector<std::pair<std::string, Json>> edges;
  edges.reserve(graph.edges.size());
  for (const GraphEdge& e : graph.edges) {
    Json edge = Json::array({e.source, e.source_port, e.target, e.target_port});
    // std::move is only a cast here; edge is emptied inside emplace_back, after compact has
    // returned its text.
    edges.emplace_back(compact(edge), std::move(edge));
  }
  // By display text, bytewise; a prefix sorts first.
  std::ranges::stable_sort(edges, {}, &std::pair<std::string, Json>::first);
  Json out = Json::array();
  for (auto& [text, edge] : edges) out.push_back(std::move(edge));
  return out;
}

}  // namespace

Json canonical_strategy(const GraphDocument& graph) { return Json::array({canonical_nodes(graph), canonical_edges(graph)}); }

std::string strategy_signature(const GraphDocument& graph) { return support::sha256_hex(compact(canonical_strategy(graph))); }

std::string signals_signature(std::string_view file_sha256) { return "signals:" + std::string(file_sha256); }

}  // namespace velmar::strategy
