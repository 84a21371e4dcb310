#pragma once
// From a saved graph to what the graph language runs: the checked steps upstream of a node, and
// the run's data bound to the graph's Price Series and Candles nodes. Every price source of a run
// is bound to the run's dataset; none ever reads sample data.
//   VELMAR_TRY(std::vector<GraphStep> steps, collect_upstream_steps(graph, "entry-condition"));
//   VELMAR_TRY(composition::BoundValues bound, bind_dataset_sources(steps, dataset));
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "composition/graph_resolution.hpp"
#include "composition/registry.hpp"
#include "composition/series.hpp"
#include "datasets/dataset.hpp"
#include "strategy/graph_document.hpp"
#include "strategy/world_placement.hpp"
#include "support/coded_error.hpp"

namespace velmar::strategy {

inline constexpr std::size_t kMaxGraphNodes = 2'000;
inline constexpr std::size_t kMaxGraphEdges = 8'000;
inline constexpr std::string_view kPriceSeriesKind = "official.price_series@1";
inline constexpr std::string_view kCandlesKind = "official.candles@1";

// The data bound to a run's source nodes, by node id.
using SourceBindings = composition::BoundValues;

// The node and every node feeding it, each once, the node first. Checks the graph's format and
// size, unique node ids, executable kinds, declared ports and single connections per input.
[[nodiscard]] support::Result<std::vector<GraphStep>> collect_upstream_steps(const GraphDocument& graph,
                                                                             std::string_view node_id);
// The same with a registry the caller already built.
[[nodiscard]] support::Result<std::vector<GraphStep>> collect_upstream_steps(const composition::Registry& registry,
                                                                             const GraphDocument& graph,
                                                                             std::string_view node_id);

// The binding of one Price Series or Candles step to the dataset; none for other kinds.
[[nodiscard]] support::Result<std::optional<std::pair<std::string, composition::NodeValue>>> bind_price_source_node(
    const GraphStep& step, std::uint32_t interval_seconds, const datasets::Dataset& dataset,
    const composition::Series& close);

// Every Price Series and Candles step bound to the dataset.
[[nodiscard]] support::Result<SourceBindings> bind_dataset_sources(const std::vector<GraphStep>& steps,
                                                                   const datasets::Dataset& dataset);
// The same with the dataset's close series already taken.
[[nodiscard]] support::Result<SourceBindings> bind_dataset_sources(const std::vector<GraphStep>& steps,
                                                                   const datasets::Dataset& dataset,
                                                                   const composition::Series& close);

}  // namespace velmar::strategy
