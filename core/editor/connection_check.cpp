/*
 * Decides whether an edge may join a strategy graph by checking the graph as it would look with
 * that edge in place. validate_connection adds the edge to a copy, indexes the copy, then checks
 * the edge's target and the nodes downstream of it. Long entry and Long exit nodes are checked
 * edge by edge for port, single use, unit and timeframe; other nodes pass when their upstream
 * steps resolve. Units and timeframes that depend on inputs are found by resolving the steps
 * against sample bindings.
 */
#include "editor/connection_check.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "composition/official_definitions.hpp"
#include "editor/sample_bindings.hpp"
#include "strategy/source_binding.hpp"
#include "strategy/strategy_nodes.hpp"

namespace velmar::editor {
namespace {

using composition::Registry;
using composition::UnitRule;
using support::fail;
using support::Result;

constexpr std::string_view kUnknownPort = "Connections must use declared official ports.";
constexpr std::string_view kSignalUnit =
    "Long entry and Long exit accept only condition outputs, such as Compare or Crosses above.";
constexpr std::string_view kSignalTimeframe =
    "Long entry and Long exit need a condition on the run timeframe. Bring higher-timeframe results back with Back to "
    "run timeframe before comparing them.";
constexpr std::string_view kLevelUnit =
    "Stop level and target level accept only prices, such as a session low or a close minus an amount.";
constexpr std::string_view kLevelTimeframe =
    "Stop level and target level need a price on the run timeframe. Bring higher-timeframe results back with Back to "
    "run timeframe first.";

// strategy_ports returns spans over these arrays, so they must keep static storage.
constexpr std::array<std::string_view, 3> kEntryPorts{"signal", "stop", "target"};
constexpr std::array<std::string_view, 1> kExitPorts{"signal"};

using EdgeList = std::vector<const strategy::GraphEdge*>;

// The graph's nodes and edges looked up once per call: the first node of each id, and the edges
// leaving and entering each node in document order.
struct GraphIndex {
  // Keys are views and values are pointers into the graph passed to the constructor. That graph
  // must outlive the index, and its nodes and edges must not be added, removed or renamed
  // meanwhile.
  std::unordered_map<std::string_view, const strategy::GraphNode*> nodes;
  std::unordered_map<std::string_view, EdgeList> by_source;
  std::unordered_map<std::string_view, EdgeList> by_target;

  explicit GraphIndex(const strategy::GraphDocument& graph) {
    // emplace leaves an existing key alone, which is what makes the first node win when an id
    // occurs twice.
    for (const strategy::GraphNode& node : graph.nodes) nodes.emplace(node.id, &node);
    for (const strategy::GraphEdge& edge : graph.edges) {
      by_source[edge.source].push_back(&edge);
      by_target[edge.target].push_back(&edge);
    }
  }

  // Pass by_source or by_target as the map. An id without edges gives an empty span and adds no
  // entry; otherwise the span points into the index and is valid only as long as it.
  [[nodiscard]] std::span<const strategy::GraphEdge* const> edges(const std::unordered_map<std::string_view, EdgeList>& from,
                                                        std::string_view id) const {
    auto it = from.find(id);
    return it == from.end() ? std::span<const strategy::GraphEdge* const>{} : std::span<const strategy::GraphEdge* const>(it->second);
  }
};

std::optional<std::span<const std::string_view>> strategy_ports(std::string_view kind) {
  if (kind == strategy::kLongEntryKind) return kEntryPorts;
  if (kind == strategy::kLongExitKind) return kExitPorts;
  return std::nullopt;
}

// The span "into" must hold all edges entering the node, including the one being checked, because
// the single-use test counts within it.
Result<void> check_strategy_edge(const Registry& registry, const strategy::GraphDocument& graph,
                                 std::span<const std::string_view> ports, std::span<const strategy::GraphEdge* const> into,
                                 const strategy::GraphEdge& edge) {
  if (edge.source_port != "value" || std::ranges::find(ports, edge.target_port) == ports.end())
    return fail("unknown_port", kUnknownPort);
  const auto same_port = [&](const strategy::GraphEdge* other) { return other->target_port == edge.target_port; };
  // The edge counts itself, so 1 means the port is its own. If a "stop" edge exists and a second
  // is added, the count is 2 and the connection is refused.
  if (std::ranges::count_if(into, same_port) > 1)
    return fail("occupied_input", "Each input accepts exactly one connection.");
  if (edge.target_port == "signal") return check_signal_connection(registry, graph, edge.source);
  // Only "stop" and "target" can get here: other names failed the port test, and "signal" was
  // handled above.
  return check_level_connection(registry, graph, edge.source);
}

// A strategy node with no incoming edges passes, since there is nothing to check. An id that is
// not in the graph fails with missing_reference.
Result<void> check_node(const Registry& registry, const strategy::GraphDocument& graph, const GraphIndex& index,
                        std::string_view node_id) {
  auto found = index.nodes.find(node_id);
  if (found == index.nodes.end()) return fail("missing_reference", node_id);
  if (auto ports = strategy_ports(found->second->kind)) {
    const auto into = index.edges(index.by_target, node_id);
    for (const strategy::GraphEdge* edge : into) VELMAR_CHECK(check_strategy_edge(registry, graph, *ports, into, *edge));
    return {};
  }
  VELMAR_TRY(const std::vector<strategy::GraphStep> steps, strategy::collect_upstream_steps(registry, graph, node_id));
  // Only success matters here; the resolved plan is dropped.
  VELMAR_CHECK(composition::resolve_graph(registry, steps, false, sample_bindings(steps)));
  return {};
}

// A strategy input's source: its upstream steps and its Definition.
struct StrategySource {
  std::vector<strategy::GraphStep> steps;
  // Not owned: it comes from the registry, which must outlive this struct.
  const composition::Definition* definition = nullptr;
};

Result<StrategySource> strategy_source(const Registry& registry, const strategy::GraphDocument& graph,
                                       std::string_view source_id) {
  VELMAR_TRY(std::vector<strategy::GraphStep> steps, strategy::collect_upstream_steps(registry, graph, source_id));
  auto step = std::ranges::find(steps, source_id, &strategy::GraphStep::id);
  if (step == steps.end()) return fail("missing_reference", source_id);
  // The kind is read through an iterator into steps, so this lookup has to come before steps is
  // moved into the result.
  VELMAR_TRY(const composition::Definition* definition, registry.get(step->kind));
  return StrategySource{std::move(steps), definition};
}

// The source's value description and the reference sample's, when both are known.
struct SampleSignatures {
  composition::ValueSignature source;
  composition::ValueSignature reference;
};

// Gives nullopt when there is no sample to compare with or the plan has no signature for the
// source. Steps that do not resolve are an error instead, which the callers pass on.
Result<std::optional<SampleSignatures>> sample_signatures(const Registry& registry, const StrategySource& source,
                                                          std::string_view source_id) {
  const strategy::SourceBindings bound = sample_bindings(source.steps);
  VELMAR_TRY(const composition::ExecutionPlan plan, composition::resolve_graph(registry, source.steps, false, bound));
  auto signature = plan.signatures.find(source_id);
  if (bound.empty() || signature == plan.signatures.end()) return std::nullopt;
  // The first binding serves as the reference for the run timeframe. The empty test above must
  // come first, since begin() of an empty container cannot be dereferenced.
  return SampleSignatures{signature->second, bound.begin()->second.signature()};
}

std::uint32_t interval_of(const composition::ValueSignature& signature) {
  return signature.alignment.market().interval_seconds;
}

}  // namespace

// The unit is tested on the definition alone, before any resolving, so a wrong kind of source gets
// the unit message rather than a resolution error. Without signatures the timeframe comparison is
// skipped and the source is accepted.
Result<void> check_signal_connection(const Registry& registry, const strategy::GraphDocument& graph, std::string_view source_id) {
  VELMAR_TRY(const StrategySource source, strategy_source(registry, graph, source_id));
  const UnitRule& rule = source.definition->output.unit;
  if (rule.kind() != UnitRule::Kind::exact || rule.unit() != composition::Unit::signal())
    return fail("unit", kSignalUnit);
  VELMAR_TRY(const auto signatures, sample_signatures(registry, source, source_id));
  // Intervals must be equal, not merely compatible: a condition at 14400 seconds against a
  // reference at 3600 fails.
  if (signatures && interval_of(signatures->source) != interval_of(signatures->reference))
    return fail("timeframe", kSignalTimeframe);
  return {};
}

Result<void> check_level_connection(const Registry& registry, const strategy::GraphDocument& graph, std::string_view source_id) {
  VELMAR_TRY(const StrategySource source, strategy_source(registry, graph, source_id));
  // A definition with a fixed output unit is refused whatever that unit is. For the rest the unit
  // is known only after resolving, so the price test waits for the signatures.
  if (source.definition->output.unit.kind() == UnitRule::Kind::exact) return fail("unit", kLevelUnit);
  VELMAR_TRY(const auto signatures, sample_signatures(registry, source, source_id));
  if (!signatures) return {};
  if (!signatures->source.unit.is(composition::Unit::Kind::price)) return fail("unit", kLevelUnit);
  if (interval_of(signatures->source) != interval_of(signatures->reference)) return fail("timeframe", kLevelTimeframe);
  return {};
}

// Checks one node of the graph as it stands, without adding an edge or following its outputs. The
// temporary index lives until the call returns.
Result<void> check_edge_ports(const Registry& registry, const strategy::GraphDocument& graph, std::string_view node_id) {
  return check_node(registry, graph, GraphIndex(graph), node_id);
}

Result<void> validate_connection(const strategy::GraphDocument& graph, const strategy::GraphEdge& edge) {
  if (std::ranges::any_of(graph.edges, [&](const strategy::GraphEdge& e) { return e.id == edge.id; }))
    return fail("duplicate_id", "Connection identifier already exists.");
  // The edge goes into a copy, so the caller's graph is unchanged whether the check passes or
  // fails.
  strategy::GraphDocument wired = graph;
  wired.edges.push_back(edge);
  VELMAR_TRY(const Registry* registry, composition::official_registry());
  // Build the index only after push_back: growing the edge vector can move its elements and would
  // leave the index with dangling pointers.
  const GraphIndex index(wired);
  VELMAR_CHECK(check_node(*registry, wired, index, edge.target));

  // Every node downstream of the target; one reached along several edges is checked once per edge.
  std::vector<std::string_view> stack{edge.target};
  // Limits expansion, not checking: with A to B, A to C, B to D and C to D, node D is checked
  // twice but its outputs are followed once. This also ends the walk when the edges form a loop.
  std::unordered_set<std::string_view> visited;
  while (!stack.empty()) {
    const std::string_view id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    for (const strategy::GraphEdge* next : index.edges(index.by_source, id)) {
      // A new input can change the unit or timeframe of results further down, so a node that was
      // valid before may fail now, and the first failure rejects the edge.
      VELMAR_CHECK(check_node(*registry, wired, index, next->target));
      stack.push_back(next->target);
    }
  }
  return {};
}

}  // namespace velmar::editor
