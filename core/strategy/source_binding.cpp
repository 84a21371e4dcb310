/*
 * Prepares a saved graph for a run in two stages. `collect_upstream_steps` walks the edges
 * backwards from one node and returns the steps it depends on, and `bind_dataset_sources` then
 * pairs the price and candle steps among them with the dataset's series. Errors end either stage
 * at once. The lookup tables hold views and pointers into the graph, so it must stay alive and
 * unchanged during the walk, while the returned steps own their strings.
 */
#include "strategy/source_binding.hpp"

#include <map>
#include <set>

#include "composition/official_definitions.hpp"
#include "composition/timeframe.hpp"
#include "datasets/run_series.hpp"

namespace velmar::strategy {

using support::CodedError;
using support::fail;
using support::Json;
using support::Result;

namespace {

constexpr std::string_view kExecutablePrefix = "official.";

Result<void> check_graph_limits(const GraphDocument& graph) {
  // The reader accepts other format versions, so this is where they are turned away. Exactly the
  // maximum number of nodes or edges still passes.
  if (graph.format_version != 1 || graph.nodes.size() > kMaxGraphNodes || graph.edges.size() > kMaxGraphEdges)
    return fail("graph", "Unsupported format or graph size.");
  return {};
}

Result<std::map<std::string_view, const GraphNode*>> index_nodes(const GraphDocument& graph) {
  std::map<std::string_view, const GraphNode*> by_id;
  for (const GraphNode& node : graph.nodes) by_id.emplace(node.id, &node);
  // `emplace` ignores an id that is already present, so a repeat leaves the map smaller than the
  // list: ids a, a, b give 2 entries for 3 nodes.
  if (by_id.size() < graph.nodes.size()) return fail("duplicate_id", "Strategy node identifiers must be unique.");
  return by_id;
}

// The edges into each node, in document order.
std::map<std::string_view, std::vector<const GraphEdge*>> edges_by_target(const GraphDocument& graph) {
  std::map<std::string_view, std::vector<const GraphEdge*>> out;
  for (const GraphEdge& edge : graph.edges) out[edge.target].push_back(&edge);
  return out;
}

bool declares_input(const composition::Definition& definition, std::string_view port) {
  for (const composition::PortContract& input : definition.inputs)
    if (input.id == port) return true;
  return false;
}

// The fixed timeframe text of a source step, when it names one.
std::optional<std::string> fixed_timeframe(const GraphStep& step) {
  auto it = step.params.find("timeframe");
  if (it == step.params.end() || !it->second.is_string()) return std::nullopt;
  std::string text = it->second.get<std::string>();
  // "run" counts as not fixed, so the step takes whatever interval the dataset has.
  if (text == "run") return std::nullopt;
  return text;
}

}  // namespace

Result<std::vector<GraphStep>> collect_upstream_steps(const GraphDocument& graph, std::string_view node_id) {
  // Limits and ids are checked before the registry is fetched, so their errors surface first; the
  // overload then repeats the checks and keeps the index.
  VELMAR_CHECK(check_graph_limits(graph));
  VELMAR_CHECK(index_nodes(graph));
  VELMAR_TRY(const composition::Registry* registry, composition::official_registry());
  return collect_upstream_steps(*registry, graph, node_id);
}

Result<std::vector<GraphStep>> collect_upstream_steps(const composition::Registry& registry, const GraphDocument& graph,
                                                      std::string_view node_id) {
  VELMAR_CHECK(check_graph_limits(graph));
  VELMAR_TRY(const auto nodes, index_nodes(graph));
  const auto into = edges_by_target(graph);

  std::vector<GraphStep> steps;
  // The stack makes this a depth-first walk with the requested node first. If x and then y feed
  // node a, the steps come out as a, y, x, so the result is not in evaluation order.
  std::vector<std::string_view> stack{node_id};
  std::set<std::string_view> visited;
  while (!stack.empty()) {
    const std::string_view id = stack.back();
    stack.pop_back();
    // A node that feeds two inputs is pushed twice but becomes one step. The same test ends the
    // walk on a cycle, which is not reported as an error here.
    if (!visited.insert(id).second) continue;
    auto found = nodes.find(id);
    // Covers both a requested node that does not exist and an edge whose source is gone; the
    // message is the id itself.
    if (found == nodes.end()) return fail("missing_reference", id);
    const GraphNode& node = *found->second;
    // Tested before the registry lookup, so kinds outside the official prefix get this message and
    // not the registry's error.
    if (!node.kind.starts_with(kExecutablePrefix))
      return fail("unavailable_node", "Market references, prototypes and historical nodes cannot execute.");
    VELMAR_TRY(const composition::Definition* definition, registry.get(node.kind));
    GraphStep step{node.id, node.kind, {}, graph_step_params(node.params)};
    if (auto edges = into.find(node.id); edges != into.end()) {
      for (const GraphEdge* edge : edges->second) {
        if (edge->source_port != "value" || !declares_input(*definition, edge->target_port))
          return fail("unknown_port", "Connections must use declared official ports.");
        // `emplace` reports false when the port is already taken, so a second edge into it is
        // refused even if it has the same source.
        if (!step.inputs.emplace(edge->target_port, edge->source).second)
          return fail("occupied_input", "Each input accepts exactly one connection.");
        stack.push_back(edge->source);
      }
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

Result<std::optional<std::pair<std::string, composition::NodeValue>>> bind_price_source_node(
    const GraphStep& step, std::uint32_t interval_seconds, const datasets::Dataset& dataset,
    const composition::Series& close) {
  const bool candles = step.kind == kCandlesKind;
  // An empty optional is a success that means "not a price source", so callers skip the step and
  // do not fail.
  if (!candles && step.kind != kPriceSeriesKind) return std::nullopt;
  if (auto fixed = fixed_timeframe(step)) {
    if (composition::parse_timeframe(*fixed) != interval_seconds) {
      const std::string label = candles ? "Candles" : "Price Series";
      return fail(CodedError::make_owned("timeframe", "This strategy's " + label + " is fixed to " + *fixed +
                                                          ". Run it on " + *fixed + " data, not " +
                                                          composition::timeframe_label(interval_seconds) + "."));
    }
  }
  // Price steps reuse the close series the caller passed, while a Candles step builds its series
  // from the dataset.
  composition::NodeValue value = candles ? composition::NodeValue(datasets::dataset_candle_series(dataset))
                                         : composition::NodeValue(close);
  return std::pair<std::string, composition::NodeValue>{step.id, std::move(value)};
}

Result<SourceBindings> bind_dataset_sources(const std::vector<GraphStep>& steps, const datasets::Dataset& dataset) {
  // The close series is taken once and shared by all the steps.
  return bind_dataset_sources(steps, dataset, datasets::dataset_close_series(dataset));
}

Result<SourceBindings> bind_dataset_sources(const std::vector<GraphStep>& steps, const datasets::Dataset& dataset,
                                            const composition::Series& close) {
  // The interval comes from the close series, not from the dataset, so both must describe the same
  // data for the timeframe check to mean anything.
  const std::uint32_t interval = close.alignment.market().interval_seconds;
  SourceBindings bound;
  for (const GraphStep& step : steps) {
    VELMAR_TRY(auto binding, bind_price_source_node(step, interval, dataset, close));
    if (binding) bound.insert_or_assign(std::move(binding->first), std::move(binding->second));
  }
  return bound;
}

}  // namespace velmar::strategy
