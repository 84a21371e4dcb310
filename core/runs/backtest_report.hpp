#pragma once
// The backtest of a strategy graph over a stored dataset and its report: settings checked, an
// optional out-of-sample part split off, the trades simulated, measured, analysed and related to
// the event calendar, then the verdict. The report has 24 keys; the application adds "tries",
// "appVersion" and "buildCommit" before storing it.
//   VELMAR_TRY(BacktestReport report, backtest_dataset(graph, dataset, settings, calendar, world));
//   report["validation"];   // null without an out-of-sample part
#include <cstddef>
#include <cstdint>
#include <span>

#include "datasets/dataset.hpp"
#include "runs/backtest_compile.hpp"
#include "runs/backtest_report_object.hpp"
#include "strategy/backtest_settings.hpp"
#include "strategy/graph_document.hpp"
#include "strategy/world_inputs.hpp"
#include "simulation/simulation.hpp"
#include "support/coded_error.hpp"

namespace velmar::runs {

inline constexpr std::string_view kBacktestExecutionMode = "backtest_csv_long_v1";

// Compiles the graph and reports its backtest.
[[nodiscard]] support::Result<BacktestReport> backtest_dataset(const strategy::GraphDocument& graph,
                                                              const datasets::Dataset& dataset,
                                                              const strategy::BacktestSettings& settings,
                                                              const strategy::EventCalendar* calendar, const strategy::WorldInputs* world);

// The report of an already compiled backtest from `first_tradable_bar` on.
[[nodiscard]] support::Result<BacktestReport> backtest_report(const strategy::GraphDocument& graph,
                                                              const datasets::Dataset& dataset,
                                                              const strategy::BacktestSettings& settings,
                                                              const CompiledBacktest& compiled,
                                                              std::size_t first_tradable_bar,
                                                              const strategy::EventCalendar* calendar);
// The same with the Registry the run's compilation used.
[[nodiscard]] support::Result<BacktestReport> backtest_report(const composition::Registry& registry,
                                                              const strategy::GraphDocument& graph,
                                                              const datasets::Dataset& dataset,
                                                              const strategy::BacktestSettings& settings,
                                                              const CompiledBacktest& compiled,
                                                              std::size_t first_tradable_bar,
                                                              const strategy::EventCalendar* calendar);

// Simulates the bars before `end_bar` with the given entry signals and the compiled rest; the
// end bar must not exceed the bars or any per-bar list.
[[nodiscard]] support::Result<simulation::SimulationResult> simulate_compiled_backtest(
    const CompiledBacktest& compiled, std::span<const simulation::StrategySignal> entry_signals,
    std::span<const simulation::PriceBar> bars, std::size_t first_tradable_bar, std::size_t end_bar,
    const strategy::BacktestSettings& settings, std::span<const simulation::RiskRule> disabled_rules);

// One {open, high, low, close} bar per candle.
[[nodiscard]] std::vector<simulation::PriceBar> dataset_bars(const datasets::Dataset& dataset);

}  // namespace velmar::runs
