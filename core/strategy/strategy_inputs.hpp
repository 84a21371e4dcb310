#pragma once
// What a backtest reads from its strategy nodes: the one Long entry and optional Long exit node,
// the nodes connected to their inputs, and the per-bar conditions and price levels those nodes
// evaluate to on the run's timeframe.
//   VELMAR_TRY(const GraphNode* entry, find_strategy_node(graph.nodes, kLongEntryKind, "Long entry"));
//   VELMAR_TRY(StrategyNodeInputs in, check_strategy_node_inputs(graph.edges, *entry, "Long entry"));
//   VELMAR_TRY(CompiledCondition c, check_strategy_condition_input(values, close.alignment, in.signal));
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composition/plan_evaluation.hpp"
#include "composition/series.hpp"
#include "strategy/graph_document.hpp"
#include "strategy/strategy_nodes.hpp"
#include "simulation/simulation.hpp"
#include "support/coded_error.hpp"

namespace velmar::strategy {

// One bar of a condition: known 1 is true, any other known value false, unknown unknown.
using simulation::StrategySignal;

struct CompiledCondition {
  // One per candle, what the simulation reads.
  std::vector<StrategySignal> signals;
  // The condition series' own values (1, 0 or unknown), as the report writes them.
  composition::Observations values;
  std::size_t warmup = 0;
  friend bool operator==(const CompiledCondition&, const CompiledCondition&) = default;
};

struct CompiledLevels {
  // One price level per candle, or unknown.
  composition::Observations values;
  std::size_t warmup = 0;
  friend bool operator==(const CompiledLevels&, const CompiledLevels&) = default;
};

// The node ids connected to a strategy node.
struct StrategyNodeInputs {
  std::string signal;
  std::optional<std::string> stop;
  std::optional<std::string> target;
};

// The one node of `kind`; none when there is none; "backtest_graph" when there are two or more.
[[nodiscard]] support::Result<const GraphNode*> find_strategy_node(const std::vector<GraphNode>& nodes,
                                                                   std::string_view kind, std::string_view label);

// The edges whose target is the node, in document order.
[[nodiscard]] std::vector<const GraphEdge*> strategy_node_input_edges(const std::vector<GraphEdge>& edges,
                                                                      const GraphNode& node);
// Of those, the ones entering `port`.
[[nodiscard]] std::vector<const GraphEdge*> edges_into_port(const std::vector<const GraphEdge*>& edges,
                                                            std::string_view port);

// The sources of `signal` (required) and, for the Long entry, `stop` and `target` (optional).
[[nodiscard]] support::Result<StrategyNodeInputs> check_strategy_node_inputs(const std::vector<GraphEdge>& edges,
                                                                             const GraphNode& node,
                                                                             std::string_view label);

// The condition series of `source_id`, on the run alignment and in the signal unit.
[[nodiscard]] support::Result<CompiledCondition> check_strategy_condition_input(const composition::ValueMap& values,
                                                                                const composition::Alignment& run,
                                                                                std::string_view source_id);
// The price series of `source_id`, on the close series' alignment and in its unit.
[[nodiscard]] support::Result<CompiledLevels> check_strategy_level_input(const composition::ValueMap& values,
                                                                         const composition::Series& close,
                                                                         std::string_view source_id);

}  // namespace velmar::strategy
