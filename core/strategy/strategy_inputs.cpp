/*
 * Turns the strategy nodes of a graph into the per-bar signals and price levels of a backtest. A
 * node is first looked up by kind, its incoming edges are then reduced to source node ids, and
 * those ids finally select evaluated series, which must match the run's alignment and the expected
 * unit. The functions share no state: the caller passes results from one stage to the next, and
 * the first broken rule ends a stage with a coded error.
 */
#include "strategy/strategy_inputs.hpp"

#include <algorithm>

namespace velmar::strategy {

using support::CodedError;
using support::fail;
using support::Result;

namespace {

// The input ports of each strategy node kind.
constexpr std::string_view kEntryPorts[] = {"signal", "stop", "target"};
constexpr std::string_view kExitPorts[] = {"signal"};

// Kinds other than the Long entry get the exit's ports, so a new strategy node kind needs its own
// branch here. The span refers to static arrays and stays valid.
std::span<const std::string_view> declared_ports(const GraphNode& node) {
  if (node.kind == kLongEntryKind) return kEntryPorts;
  return kExitPorts;
}

// The one source of an optional port; "occupied_input" for two or more.
Result<std::optional<std::string>> single_source(const std::vector<const GraphEdge*>& into, std::string_view port) {
  const auto edges = edges_into_port(into, port);
  if (edges.size() > 1) return fail("occupied_input", "Each input accepts exactly one connection.");
  // An unconnected optional port is a normal outcome, not an error.
  if (edges.empty()) return std::nullopt;
  return edges.front()->source;
}

// The evaluated series of a node, borrowed; windows and candles give the "shape" error.
Result<const composition::Series*> evaluated_series(const composition::ValueMap& values, std::string_view source_id) {
  auto found = values.find(source_id);
  if (found == values.end()) return fail("missing_output", source_id);
  // The pointer refers into the map, so it must not outlive the map's entry.
  if (const composition::Series* series = found->second.series()) return series;
  // Only a value that is not a series gets here. It is copied so that into_series can supply the
  // error while the const map stays untouched.
  return fail(composition::NodeValue(found->second).into_series().error());
}

// The comparison is exact: 0.5 counts as no, and so does a NaN. A missing value stays unknown
// rather than becoming no.
StrategySignal to_signal(std::optional<double> v) {
  if (!v) return StrategySignal::unknown;
  return *v == 1.0 ? StrategySignal::yes : StrategySignal::no;
}

}  // namespace

Result<const GraphNode*> find_strategy_node(const std::vector<GraphNode>& nodes, std::string_view kind,
                                            std::string_view label) {
  // The scan goes on after the first match to detect a second one. The result points into nodes,
  // so that vector must stay alive and unchanged while it is used; null means that no node has the
  // kind.
  const GraphNode* found = nullptr;
  for (const GraphNode& node : nodes) {
    if (node.kind != kind) continue;
    if (found != nullptr)
      return fail(CodedError::make_owned(
          "backtest_graph", "A Strategy can have only one " + std::string(label) + " node in this version."));
    found = &node;
  }
  return found;
}

std::vector<const GraphEdge*> strategy_node_input_edges(const std::vector<GraphEdge>& edges, const GraphNode& node) {
  std::vector<const GraphEdge*> out;
  for (const GraphEdge& edge : edges)
    if (edge.target == node.id) out.push_back(&edge);
  return out;
}

std::vector<const GraphEdge*> edges_into_port(const std::vector<const GraphEdge*>& edges, std::string_view port) {
  std::vector<const GraphEdge*> out;
  for (const GraphEdge* edge : edges)
    if (edge->target_port == port) out.push_back(edge);
  return out;
}

Result<StrategyNodeInputs> check_strategy_node_inputs(const std::vector<GraphEdge>& edges, const GraphNode& node,
                                                      std::string_view label) {
  const auto into = strategy_node_input_edges(edges, node);
  const auto ports = declared_ports(node);
  // Ports are checked before connection counts, so a stop connected to a Long exit gives
  // "unknown_port" even if its signal is missing as well.
  for (const GraphEdge* edge : into)
    if (edge->source_port != "value" || std::ranges::find(ports, edge->target_port) == ports.end())
      return fail(CodedError::make_owned(
          "unknown_port", "The " + std::string(label) + " node accepts connections only on its declared inputs."));
  const auto signal = edges_into_port(into, "signal");
  if (signal.size() > 1) return fail("occupied_input", "Each input accepts exactly one connection.");
  // Past this check, signal holds exactly one edge, which front() below relies on.
  if (signal.empty())
    return fail(CodedError::make_owned("backtest_graph", "Connect a condition to the " + std::string(label) + " node."));
  StrategyNodeInputs out{signal.front()->source, std::nullopt, std::nullopt};
  // A Long exit with a stop or target edge was already refused by the port check, so nothing is
  // dropped here.
  if (node.kind != kLongEntryKind) return out;
  VELMAR_TRY(out.stop, single_source(into, "stop"));
  VELMAR_TRY(out.target, single_source(into, "target"));
  return out;
}

Result<CompiledCondition> check_strategy_condition_input(const composition::ValueMap& values,
                                                         const composition::Alignment& run,
                                                         std::string_view source_id) {
  VELMAR_TRY(const composition::Series* series, evaluated_series(values, source_id));
  // Equal alignments make index i mean the same candle in the condition and in the run. This comes
  // before the unit check, so a series that fails both reports "timeframe".
  if (!(series->alignment == run))
    return fail("timeframe",
                "Long entry and Long exit need a condition on the run timeframe. Bring higher-timeframe results back "
                "with Back to run timeframe before comparing them.");
  if (series->unit != composition::Unit::signal())
    return fail("unit", "Long entry and Long exit accept only condition outputs.");
  std::vector<StrategySignal> signals(series->values.size());
  for (std::size_t i = 0; i < signals.size(); ++i) signals[i] = to_signal(series->values.at(i));
  // The raw values travel beside the signals because the conversion loses detail: 0.5 and 0 both
  // became no.
  return CompiledCondition{std::move(signals), series->values, series->warmup};
}

Result<CompiledLevels> check_strategy_level_input(const composition::ValueMap& values, const composition::Series& close,
                                                  std::string_view source_id) {
  VELMAR_TRY(const composition::Series* series, evaluated_series(values, source_id));
  if (!(series->alignment == close.alignment))
    return fail("timeframe",
                "Stop level and target level need a price on the run timeframe. Bring higher-timeframe results back "
                "with Back to run timeframe first.");
  // Comparing with the close's own unit refuses ratios and signals as well as prices in another
  // currency. Unknown bars pass through unchanged, and whether a level lies above or below the
  // price is not examined here.
  if (series->unit != close.unit)
    return fail("unit",
                "Stop level and target level accept only prices, such as a session low or a close minus an amount.");
  return CompiledLevels{series->values, series->warmup};
}

}  // namespace velmar::strategy
