#pragma once
// Graph resolution: a strategy graph with the data a run binds to its sources, checked and
// ordered into an execution plan whose every resolved instance carries its output signature.
//   VELMAR_TRY(ExecutionPlan plan, resolve_graph(registry, instances, true, bound));
//   VELMAR_TRY(ExecutionPlan preview, resolve_graph_unbound(registry, instances, true));
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "composition/node_value.hpp"
#include "composition/registry.hpp"
#include "composition/result.hpp"
#include "composition/static_check.hpp"
#include "composition/world_series_input.hpp"

namespace velmar::composition {

// At most this many instances in one plan.
inline constexpr std::size_t kMaxInstances = 2'000;

// One node of a strategy graph.
struct NodeInstance {
  std::string id;
  // Pinned kind id.
  std::string kind;
  // Input port id -> id of the instance whose output feeds it.
  std::map<std::string, std::string, std::less<>> inputs;
  // As given, not yet checked.
  ParamValues params;

  friend bool operator==(const NodeInstance&, const NodeInstance&) = default;
};

// Data a run imports for its source instances, by instance id.
using BoundValues = std::map<std::string, NodeValue, std::less<>>;
// The run's World data, by World series id.
using WorldSeriesInputs = std::map<std::string, WorldSeriesInput, std::less<>>;

struct ExecutionPlan {
  // Every instance in evaluation order, each after its sources.
  std::vector<NodeInstance> instances;
  // The one alignment all price sources share; absent when there is none or several.
  std::optional<Alignment> run_alignment;
  Registry definitions;
  // One per resolved instance (all of them in a strict plan).
  SignatureMap signatures;
  BoundValues bound;
  // Empty until with_world_series.
  WorldSeriesInputs world_series;

  // The plan holding `series` in place of its World data.
  [[nodiscard]] ExecutionPlan with_world_series(WorldSeriesInputs series) && {
    world_series = std::move(series);
    return std::move(*this);
  }
};

// Strict: every instance must resolve. Lenient: instances with an unconnected or unresolved
// input stay in the plan without a signature. The first failure is the result.
[[nodiscard]] Result<ExecutionPlan> resolve_graph(const Registry& registry, const std::vector<NodeInstance>& instances,
                                                  bool strict, const BoundValues& bound);
// resolve_graph with no bound data, as the calculation preview on sample data uses it.
[[nodiscard]] Result<ExecutionPlan> resolve_graph_unbound(const Registry& registry,
                                                          const std::vector<NodeInstance>& instances, bool strict);

}  // namespace velmar::composition
