#pragma once
// The backtest driven by a signals file: the file's rule columns combined into entry and exit
// conditions, run through the backtest report and described as a signals run.
//   VELMAR_TRY(BacktestReport report, signals_backtest_run(bytes, "rsi.csv", dataset, settings, calendar));
//   report["executionMode"];   // "backtest_signals_long_v1"
//   report["signalsFile"]["sha256"];
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "datasets/dataset.hpp"
#include "runs/backtest_compile.hpp"
#include "runs/backtest_report_object.hpp"
#include "strategy/backtest_settings.hpp"
#include "runs/signals_file.hpp"
#include "strategy/world_inputs.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::runs {

inline constexpr std::string_view kSignalsExecutionMode = "backtest_signals_long_v1";
inline constexpr std::string_view kSignalsEntryId = "signals:entry";
inline constexpr std::string_view kSignalsExitId = "signals:exit";

// Entry: unknown where any entry rule is unknown, else true where all are true. Exit (when an exit
// rule is left): true where any exit rule is true, else unknown where any is unknown. No risk
// rules, position size 100. `left_out` is the position of a rule to leave out, over all rules.
[[nodiscard]] CompiledBacktest combine_signal_rules(std::span<const SignalRule> rules,
                                                    std::optional<std::size_t> left_out = std::nullopt);

// Parses the file, combines all its rules and reports the backtest from the first bar where the
// combined conditions are known.
[[nodiscard]] support::Result<BacktestReport> signals_backtest_run(std::string_view bytes, std::string_view file_name,
                                                                   const datasets::Dataset& dataset,
                                                                   const strategy::BacktestSettings& settings,
                                                                   const strategy::EventCalendar* calendar);

// The backtest report of a compiled signals combination, without the graph's keys and with
// "signalsFile" describing the file.
[[nodiscard]] support::Result<BacktestReport> signals_backtest_report(const SignalsFile& file,
                                                                      const datasets::Dataset& dataset,
                                                                      const strategy::BacktestSettings& settings,
                                                                      const CompiledBacktest& compiled,
                                                                      std::size_t first_tradable_bar,
                                                                      const strategy::EventCalendar* calendar);

// One {"column", "name", "side"} per rule, in file order.
[[nodiscard]] support::Json signals_report_rules(std::span<const SignalRule> rules);

}  // namespace velmar::runs
