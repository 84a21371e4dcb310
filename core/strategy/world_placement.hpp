#pragma once
// The World series of a run: which series a graph reads, their checks against the run's World
// inputs, their placement on the run's candles and the report's "worldData" section, and the
// source bindings of the World data series nodes.
//   VELMAR_TRY(WorldPlacement placed, place_world_series(steps, world, open_times, interval_ms));
//   VELMAR_TRY(composition::BoundValues bound, bind_world_series_nodes(steps, placed, close_series));
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "composition/definition.hpp"
#include "composition/graph_resolution.hpp"
#include "composition/series.hpp"
#include "composition/world_series.hpp"
#include "strategy/graph_document.hpp"
#include "strategy/graph_step.hpp"
#include "strategy/world_inputs.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::strategy {

inline constexpr std::string_view kWorldSeriesKind = "official.world_series@1";

// The sentence of a publication rule, as the report shows it.
[[nodiscard]] std::string_view publication_rule_text(composition::PublicationRule rule);

// The ids of the World series the graph's nodes read, ascending, each once. Never fails: bad
// params only leave a node out.
[[nodiscard]] std::vector<std::string> world_series_ids(const GraphDocument& graph);

// The resolved "series" text of one World data series node; none when its params do not resolve.
[[nodiscard]] std::optional<std::string> world_series_node_params(const GraphNode& node,
                                                                  const composition::Definition& definition);

struct WorldPlacement {
  // The report's section: null without World series nodes, else WorldInputs JSON whose series
  // are cut to the run and carry their rule.
  support::Json world_data;
  // The checked points and knownUntil of each placed series, by series id.
  composition::WorldSeriesInputs series;
};

// Checks the World inputs against the World series steps and places them on the run's candles.
[[nodiscard]] support::Result<WorldPlacement> place_world_series(const std::vector<GraphStep>& steps,
                                                                 const WorldInputs* inputs,
                                                                 std::span<const std::int64_t> open_times,
                                                                 std::int64_t interval_ms);

// The binding of one World data series step without inputs: a measure series on the run's
// alignment. None for any other step.
[[nodiscard]] support::Result<std::optional<std::pair<std::string, composition::NodeValue>>> bind_world_source_node(
    const GraphStep& step, const composition::Definition& definition, const composition::WorldSeriesInputs& placed,
    const composition::Alignment& alignment);

// The bindings of every World data series step, on the alignment of the run's close series.
[[nodiscard]] support::Result<composition::BoundValues> bind_world_series_nodes(const std::vector<GraphStep>& steps,
                                                                                const WorldPlacement& placement,
                                                                                const composition::Series& close);

}  // namespace velmar::strategy
