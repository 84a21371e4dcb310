#pragma once
// The batch calculation run: every official calculation node of a graph computed over a whole
// dataset, each node's series in one report ("batch_csv_close_v1").
//   VELMAR_TRY(support::Json report, csv_batch_run(graph, dataset, world.has_value() ? &*world : nullptr));
//   report["outputs"][0]["values"];   // one number or null per value of the node's series
#include <cstddef>

#include "composition/registry.hpp"
#include "datasets/dataset.hpp"
#include "strategy/graph_document.hpp"
#include "strategy/world_inputs.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// Output nodes times candles may not exceed this many cells.
inline constexpr std::size_t kMaxBatchCells = 1'000'000;

// Builds the registry and runs. `world` is handed to the evaluation unread (null: none).
[[nodiscard]] support::Result<support::Json> csv_batch_run(const strategy::GraphDocument& graph, const datasets::Dataset& dataset,
                                                           const strategy::WorldInputs* world);
// The same over a registry the caller built.
[[nodiscard]] support::Result<support::Json> csv_batch_run(const composition::Registry& registry,
                                                           const strategy::GraphDocument& graph, const datasets::Dataset& dataset,
                                                           const strategy::WorldInputs* world);

}  // namespace velmar::runs
