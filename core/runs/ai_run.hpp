#pragma once
// The runs an AI client starts: a backtest on the candles closed before the owner's cutoff, with
// neither World data nor the event calendar, and a report that tells nothing of later candles.
//   VELMAR_TRY(std::optional<std::string> cutoff, require_ai_cutoff(setting));
//   VELMAR_TRY(BacktestReport report, ai_strategy_run(graph, dataset, settings, false, cutoff));
//   report["aiCutoff"];   // "2024-01-02" or null
#include <optional>
#include <string>

#include "datasets/dataset.hpp"
#include "runs/backtest_report_object.hpp"
#include "strategy/backtest_settings.hpp"
#include "strategy/graph_document.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// The dataset an AI run sees: the checks of AI runs ("invalid_holdout" for a holdout date first,
// "ai_world_data" for a graph that reads World series), then the candles closed by the cutoff's
// UTC midnight, the manifest describing only those (rows, first and last open time).
[[nodiscard]] support::Result<datasets::Dataset> ai_run_dataset(const strategy::GraphDocument& graph,
                                                                const datasets::Dataset& dataset,
                                                                const strategy::BacktestSettings& settings,
                                                                const std::optional<std::string>& cutoff);

// A backtest, or an ablation when `ablation` is set, on the AI run's dataset; the report gets
// "aiCutoff" and loses "eventContext".
[[nodiscard]] support::Result<BacktestReport> ai_strategy_run(const strategy::GraphDocument& graph,
                                                              const datasets::Dataset& dataset,
                                                              const strategy::BacktestSettings& settings, bool ablation,
                                                              const std::optional<std::string>& cutoff);

// The tries summary of an AI run without the figures drawn from other runs, which may have seen
// candles after the cutoff ("bestReturnPct").
[[nodiscard]] support::Json ai_tries_summary(support::Json summary);

}  // namespace velmar::runs
