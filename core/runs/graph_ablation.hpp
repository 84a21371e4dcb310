#pragma once
// The ablation of a strategy graph: each single condition under the Long entry's and Long exit's
// AND/OR trees and each risk rule of the Long entry taken away in turn.
//   VELMAR_TRY(BacktestReport report, ablation_run(graph, dataset, settings, calendar, world));
//   report["ablation"]["components"];   // one per measured condition or rule
#include "datasets/dataset.hpp"
#include "runs/backtest_report_object.hpp"
#include "strategy/backtest_settings.hpp"
#include "strategy/graph_document.hpp"
#include "strategy/world_inputs.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// The graph is only read; every removal compiles its own copy.
[[nodiscard]] support::Result<BacktestReport> ablation_run(const strategy::GraphDocument& graph, const datasets::Dataset& dataset,
                                                           const strategy::BacktestSettings& settings,
                                                           const strategy::EventCalendar* calendar, const strategy::WorldInputs* world);

}  // namespace velmar::runs
