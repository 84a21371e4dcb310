#pragma once
// Ablation: the whole strategy run once, then once without each removable part over the same
// candles, and once with the entries near announced events skipped. The result is the run report
// with "ablation" (the AblationSection), "eventContext"."withoutEntriesNear" and a rebuilt verdict.
//   VELMAR_TRY(BacktestReport report, signals_ablation_run(bytes, "rsi.csv", dataset, settings, calendar));
//   report["ablation"]["components"][0]["effect"];   // "helped", "hurt" or "none"
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "datasets/dataset.hpp"
#include "runs/backtest_compile.hpp"
#include "runs/backtest_report_object.hpp"
#include "strategy/backtest_settings.hpp"
#include "runs/event_context.hpp"
#include "strategy/world_inputs.hpp"
#include "simulation/metrics.hpp"
#include "simulation/simulation.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// One part an ablation takes away: its texts, and either its own compilation (a condition or a
// rule column) or the risk rule switched off on the whole strategy.
struct AblationCandidate {
  // "detail", "label", "nodeId", "removal", "role", "rule" and, for a rule column, "column".
  support::Json descriptor;
  std::optional<CompiledBacktest> variant;
  std::optional<simulation::RiskRule> rule;
};

// The whole strategy and its parts, ready to run.
struct AblationPlan {
  const CompiledBacktest* whole = nullptr;
  std::vector<AblationCandidate> candidates;
  std::vector<std::string> notes;
};

// The shared first tradable bar: the largest of the whole strategy's and every variant's.
[[nodiscard]] std::size_t shared_first_tradable_bar(const AblationPlan& plan, std::size_t candles);

// Runs the plan over the report's measured range and finishes the report: "ablation", the
// entries near events and the verdict.
[[nodiscard]] support::Result<BacktestReport> finish_ablation(BacktestReport report, const AblationPlan& plan,
                                                              const datasets::Dataset& dataset,
                                                              const strategy::BacktestSettings& settings,
                                                              const strategy::EventCalendar* calendar,
                                                              std::size_t first_tradable_bar);

// The whole run measured: its simulation and metrics.
struct WholeRun {
  const simulation::SimulationResult* result;
  simulation::Metrics metrics;
};

// Adds "withoutEntriesNear" to the report's "eventContext" when the calendar covers the run;
// "invalid_event_window" for a window over 7 days a side or of 0 on both sides.
[[nodiscard]] support::Result<void> event_window_ablation(BacktestReport& report, const CompiledBacktest& whole,
                                                          std::span<const simulation::PriceBar> bars,
                                                          const WholeRun& whole_run, const strategy::EventCalendar* calendar,
                                                          const RunSpan& range, const strategy::BacktestSettings& settings);

// The ablation of a signals file: every exit column, and every entry column when there are two
// or more, left out one at a time.
[[nodiscard]] support::Result<BacktestReport> signals_ablation_run(std::string_view bytes, std::string_view file_name,
                                                                   const datasets::Dataset& dataset,
                                                                   const strategy::BacktestSettings& settings,
                                                                   const strategy::EventCalendar* calendar);

}  // namespace velmar::runs
