/*
 * Edits strategy graphs so that one condition can be left out. Collecting the leaves walks down
 * from a node through AND and OR gates; removing a leaf works on a copy, where each gate it feeds
 * gives way to the gate's other input and the exits it still feeds directly are dropped. Nodes and
 * edges refer to each other by id, so the edits must keep both lists in step.
 */
#include "runs/ablation_graph.hpp"

#include <algorithm>

#include "strategy/strategy_nodes.hpp"

namespace velmar::runs {

namespace {

// The pointer goes into graph.nodes and is no longer valid once nodes are erased.
const strategy::GraphNode* find_node(const strategy::GraphDocument& graph, std::string_view id) {
  const auto found = std::find_if(graph.nodes.begin(), graph.nodes.end(), [&](const strategy::GraphNode& n) { return n.id == id; });
  return found == graph.nodes.end() ? nullptr : &*found;
}

bool is_gate(const strategy::GraphNode* node) { return node != nullptr && (node->kind == kAndKind || node->kind == kOrKind); }

// Replaces the first AND or OR that `condition` feeds by its other input; false when there is none.
// Sets `feeds_both` when the other input is `condition` too (or there is none).
bool bypass_one_gate(strategy::GraphDocument& graph, std::string_view condition, bool& feeds_both) {
  const auto into_gate = std::find_if(graph.edges.begin(), graph.edges.end(), [&](const strategy::GraphEdge& e) {
    return e.source == condition && is_gate(find_node(graph, e.target));
  });
  if (into_gate == graph.edges.end()) return false;
  // Ids are copied as strings because the erasures below invalidate iterators and references into
  // the edges.
  const std::string gate = into_gate->target;
  const std::string edge_id = into_gate->id;
  // Edges are told apart by id, not by source, since one condition may feed both inputs. AND(a, a)
  // then finds its second edge and is refused below.
  const auto other = std::find_if(graph.edges.begin(), graph.edges.end(),
                                  [&](const strategy::GraphEdge& e) { return e.target == gate && e.id != edge_id; });
  if (other == graph.edges.end() || other->source == condition) {
    feeds_both = true;
    return false;
  }
  const std::string replacement = other->source;
  for (strategy::GraphEdge& e : graph.edges) {
    if (e.source == gate) {
      e.source = replacement;
      e.source_port = "value";
    }
  }
  // Whatever read the gate now reads the replacement, so the gate's own input edges and then its
  // node can go.
  std::erase_if(graph.edges, [&](const strategy::GraphEdge& e) { return e.target == gate; });
  std::erase_if(graph.nodes, [&](const strategy::GraphNode& n) { return n.id == gate; });
  return true;
}

void remove_node_and_inputs(strategy::GraphDocument& graph, const std::string& id) {
  std::erase_if(graph.edges, [&](const strategy::GraphEdge& e) { return e.target == id; });
  std::erase_if(graph.nodes, [&](const strategy::GraphNode& n) { return n.id == id; });
}

}  // namespace

std::vector<const strategy::GraphEdge*> edges_into_node(const std::vector<strategy::GraphEdge>& edges, std::string_view node_id) {
  std::vector<const strategy::GraphEdge*> out;
  for (const strategy::GraphEdge& e : edges)
    if (e.target == node_id) out.push_back(&e);
  return out;
}

std::vector<std::string> edge_sources(const std::vector<const strategy::GraphEdge*>& edges) {
  std::vector<std::string> out;
  out.reserve(edges.size());
  for (const strategy::GraphEdge* e : edges) out.push_back(e->source);
  return out;
}

// Recurses through nested gates, so the gates must not form a cycle.
void collect_condition_leaves(const strategy::GraphDocument& graph, std::string_view node_id, std::vector<std::string>& leaves) {
  if (is_gate(find_node(graph, node_id))) {
    std::vector<const strategy::GraphEdge*> inputs = edges_into_node(graph.edges, node_id);
    // Ports compare as text; edges with equal port names keep their document order.
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const strategy::GraphEdge* a, const strategy::GraphEdge* b) { return a->target_port < b->target_port; });
    for (const std::string& source : edge_sources(inputs)) collect_condition_leaves(graph, source, leaves);
    return;
  }
  // AND(a, OR(a, b)) lists a once, then b. An id with no node is not a gate and is listed as a
  // leaf too.
  if (std::find(leaves.begin(), leaves.end(), node_id) == leaves.end()) leaves.emplace_back(node_id);
}

std::vector<std::string> exit_nodes_fed_by(const strategy::GraphDocument& graph, std::string_view node_id) {
  std::vector<std::string> out;
  for (const strategy::GraphEdge& e : graph.edges) {
    if (e.source != node_id || e.target_port != "signal") continue;
    const strategy::GraphNode* target = find_node(graph, e.target);
    if (target != nullptr && target->kind == strategy::kLongExitKind) out.push_back(e.target);
  }
  return out;
}

std::optional<strategy::GraphDocument> graph_without_condition(const strategy::GraphDocument& graph, std::string_view condition) {
  strategy::GraphDocument copy = graph;
  bool feeds_both = false;
  // Each successful pass removes one gate, so the loop ends. A condition that feeds two gates
  // needs two passes.
  while (bypass_one_gate(copy, condition, feeds_both)) {
  }
  if (feeds_both) return std::nullopt;
  // Looked up after the gates are gone: an exit behind OR(b, c) now reads c and stays when b is
  // removed, while one wired straight to b goes. The ids are copies, so erasing inside the loop
  // does not disturb it.
  for (const std::string& exit : exit_nodes_fed_by(copy, condition)) remove_node_and_inputs(copy, exit);
  return copy;
}

}  // namespace velmar::runs
