/*
 * Runs a backtest or an ablation for an AI client on candles cut at the owner's cutoff. The
 * dataset step refuses unsuitable settings and graphs, cuts the candles and corrects the manifest;
 * the run then works on that dataset alone, and its report is adjusted before it is returned.
 * Errors from any step end the run and go to the caller.
 */
#include "runs/ai_run.hpp"

#include "datasets/ai_cutoff.hpp"
#include "runs/backtest_report.hpp"
#include "runs/graph_ablation.hpp"
#include "strategy/world_placement.hpp"

namespace velmar::runs {

using support::fail;
using support::Json;
using support::Result;

namespace {

// The manifest of the cut candles: the stored file's identity, but only the kept candles' extent.
datasets::Dataset describe_kept_candles(datasets::Dataset cut) {
  // The manifest still describes the whole stored file at this point, so its old row count and
  // last time would tell of candles after the cutoff. At least one candle must be left, since
  // front() and back() need one.
  cut.manifest.rows = cut.candles.size();
  cut.manifest.first_timestamp = cut.candles.front().open_time;
  cut.manifest.last_timestamp = cut.candles.back().open_time;
  return cut;
}

}  // namespace

Result<datasets::Dataset> ai_run_dataset(const strategy::GraphDocument& graph, const datasets::Dataset& dataset,
                                         const strategy::BacktestSettings& settings, const std::optional<std::string>& cutoff) {
  // Both refusals come before the cutoff is looked at, so they also hold for runs without one.
  if (settings.holdout_from) {
    return fail("invalid_holdout", "AI tools can hold out a share of the candles, not candles from a date.");
  }
  if (!strategy::world_series_ids(graph).empty()) {
    return fail("ai_world_data",
                "AI runs do not read World data yet. Run this strategy in Engine, or remove its World data series "
                "nodes.");
  }
  // Without a cutoff the dataset is passed on whole, with its manifest unchanged.
  if (!cutoff) return dataset;
  VELMAR_TRY(const std::int64_t cutoff_millis, datasets::parse_cutoff_date(*cutoff));
  VELMAR_TRY(datasets::Dataset cut, datasets::dataset_before_cutoff(dataset, cutoff_millis));
  return describe_kept_candles(std::move(cut));
}

Result<BacktestReport> ai_strategy_run(const strategy::GraphDocument& graph, const datasets::Dataset& dataset,
                                       const strategy::BacktestSettings& settings, bool ablation,
                                       const std::optional<std::string>& cutoff) {
  VELMAR_TRY(const datasets::Dataset seen, ai_run_dataset(graph, dataset, settings, cutoff));
  // Both kinds of run get the cut dataset, never the full one passed in.
  VELMAR_TRY(BacktestReport report, ablation ? ablation_run(graph, seen, settings, nullptr, nullptr)
                                             : backtest_dataset(graph, seen, settings, nullptr, nullptr));
  // The key is set in every report, with null for no cutoff, so a reader can tell that no limit
  // applied.
  report["aiCutoff"] = cutoff ? Json(*cutoff) : Json(nullptr);
  report.erase("eventContext");
  return report;
}

// The summary is taken by value, so a caller that passes a copy keeps the full figures for its own
// use.
Json ai_tries_summary(Json summary) {
  summary.erase("bestReturnPct");
  return summary;
}

}  // namespace velmar::runs
