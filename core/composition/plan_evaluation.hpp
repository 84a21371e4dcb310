#pragma once
// Evaluation of a checked execution plan over its data: one value per instance, in plan order,
// each through execute_definition, which checks the inputs, runs the body (one primitive or
// the steps of a composition) and checks the result against the inferred signature.
//   VELMAR_TRY(ExecutionPlan plan, resolve_graph(registry, instances, true, bound));
//   VELMAR_TRY(ValueMap values, evaluate_plan(std::move(plan).with_world_series(world)));
//   VELMAR_TRY(Series entry, std::move(values.at("entry")).into_series());
//   VELMAR_TRY(ValueMap entry_only, evaluate_plan(std::move(again), {"entry"}));
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "composition/graph_resolution.hpp"
#include "composition/node_value.hpp"
#include "composition/registry.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// The value of every instance of a plan, by instance id.
using ValueMap = std::map<std::string, NodeValue, std::less<>>;
using InstanceIds = std::set<std::string, std::less<>>;

// Every instance of the plan; the first failure, with its instance id in front, ends the walk.
[[nodiscard]] Result<ValueMap> evaluate_plan(ExecutionPlan plan);
// The same walk answering the values of `kept` alone: every other value is let go once the last
// instance that reads it has run, so the memory a walk holds grows with the values still to be
// read, not with the number of instances. Ids that name no instance are left out.
[[nodiscard]] Result<ValueMap> evaluate_plan(ExecutionPlan plan, const InstanceIds& kept);

// One definition on given inputs (by port id) and raw params.
[[nodiscard]] Result<NodeValue> execute_definition(const Registry& registry, std::string_view kind,
                                                   const NodeInputs& inputs, const ParamValues& params);

// One observation per run timestamp: the latest series observation whose candle has closed by
// the close of the run candle, unknown before the first one.
[[nodiscard]] Observations align_to_run_values(std::span<const std::int64_t> run_timestamps, const Series& series,
                                               std::int64_t series_candle_ms, std::int64_t run_candle_ms);

}  // namespace velmar::composition
