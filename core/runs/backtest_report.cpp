/*
 * Simulates a compiled strategy over a dataset and gathers the result, its metrics and its
 * settings into one report. backtest_dataset runs the whole path: compile, find the first tradable
 * bar, report. Callers that already hold a compiled strategy enter at backtest_report, and
 * simulate_compiled_backtest can be called alone with other entry signals or with rules switched
 * off. When the settings hold out candles, the main figures stop at the split, and a second
 * simulation over all bars supplies the validation section.
 */
#include "runs/backtest_report.hpp"

#include <optional>

#include "composition/official_definitions.hpp"
#include "datasets/run_series.hpp"
#include "runs/dataset_value.hpp"
#include "runs/event_context.hpp"
#include "runs/holdout.hpp"
#include "runs/used_definitions.hpp"
#include "runs/verdict.hpp"
#include "simulation/analysis.hpp"
#include "simulation/json_number.hpp"
#include "simulation/metrics.hpp"

namespace velmar::runs {

using simulation::float_value;
using support::fail;
using support::Json;
using support::Result;

namespace {

// 7 days of 24 hours of 60 minutes.
constexpr std::uint32_t kMaxEventWindowMinutes = 10'080;

// Exactly 7 days on a side is still accepted, and one side may be 0 as long as the other is not.
Result<strategy::EventWindow> checked_event_window(const strategy::BacktestSettings& settings) {
  const strategy::EventWindow window = strategy::effective_event_window(settings);
  if (window.before_minutes > kMaxEventWindowMinutes || window.after_minutes > kMaxEventWindowMinutes)
    return fail("invalid_event_window", "The time before and after an event can be at most 7 days each.");
  if (window.before_minutes == 0 && window.after_minutes == 0)
    return fail("invalid_event_window", "Set a time before or after an event, or both.");
  return window;
}

// A simulation measured: its metrics and analysis over the bars before its end bar.
struct MeasuredRun {
  // The result is kept beside its metrics because the report later takes its trades and equity,
  // and the validation summarises periods of it.
  simulation::SimulationResult result;
  simulation::Metrics metrics;
  simulation::Analysis analysis;
};

// Everything one report is built from.
struct ReportInputs {
  // Holds only references and views besides the bar number. The dataset, alignment and bars behind
  // them must stay alive and unchanged while it is in use.
  const strategy::GraphDocument& graph;
  const datasets::Dataset& dataset;
  const strategy::BacktestSettings& settings;
  const CompiledBacktest& compiled;
  const composition::Alignment& alignment;
  std::span<const simulation::PriceBar> bars;
  std::span<const std::int64_t> open_times;
  std::size_t first_tradable_bar;
};

// end_bar is exclusive and at most the number of bars: with 76, bars 0 to 75 are simulated. The
// strategy was compiled over all candles, so shortening the run only cuts the lists and computes
// no signal again.
Result<MeasuredRun> measured_run(const ReportInputs& in, std::size_t end_bar) {
  VELMAR_TRY(simulation::SimulationResult result,
             simulate_compiled_backtest(in.compiled, in.compiled.entry.signals, in.bars, in.first_tradable_bar, end_bar,
                                        in.settings, {}));
  simulation::Metrics metrics = simulation::compute_metrics(result);
  simulation::Analysis analysis =
      simulation::analyze_run(result, in.bars.first(end_bar), in.open_times.first(end_bar),
                              in.alignment.market().interval_seconds, in.settings.fee_pct, in.settings.slippage_pct);
  // The result is moved last, after the metrics and the analysis have been computed from it.
  return MeasuredRun{std::move(result), std::move(metrics), std::move(analysis)};
}

std::optional<simulation::BenchmarkView> benchmark_view(const MeasuredRun& run) {
  // A run without a benchmark is a normal case and is passed on as an empty value.
  if (!run.analysis.benchmark) return std::nullopt;
  return simulation::BenchmarkView{run.analysis.benchmark->equity, run.result.initial_capital};
}

Json summary_value(const std::optional<simulation::PeriodSummary>& summary) {
  return summary ? summary->to_value() : Json(nullptr);
}

// Needs a split from 1 to the last bar, since split - 1 and the split's own open time are both
// read. `in_sample` ended at the split, while `full` ran through all candles.
Json validation_value(const ReportInputs& in, const MeasuredRun& in_sample, const MeasuredRun& full, std::size_t split) {
  const std::size_t candles = in.bars.size();
  // Capping at the last candle keeps the divisor below at 1 or more, even if the warmup takes up
  // the whole dataset.
  const std::size_t start = std::min(in.first_tradable_bar, candles - 1);
  // The share is taken of the tradable candles, not of all. With 100 candles, a first tradable bar
  // of 20 and a split at 76, 24 of 80 are held out, which is 30 percent. Computing it from the
  // split gives a figure for a holdout date as well.
  const double holdout_pct = static_cast<double>(candles - split) * 100 / static_cast<double>(candles - start);
  const auto& benchmark = full.analysis.benchmark;
  // Both periods include their end bars: the first ends at split - 1 and the second starts at
  // split, so no bar is counted twice. The second is taken from the full run, which was not
  // restarted at the split, so a position opened earlier can still be open in it.
  return Json{
      {"candles", candles},
      {"fullPeriod",
       {{"benchmarkReturnPct", benchmark ? float_value(benchmark->total_return_pct) : Json(nullptr)},
        {"maxDrawdownPct", float_value(full.metrics.max_drawdown_pct)},
        {"returnPct", float_value(full.metrics.total_return_pct)},
        {"trades", full.metrics.trades}}},
      {"holdoutPct", float_value(holdout_pct)},
      {"inSample", summary_value(simulation::period_summary(in_sample.result, benchmark_view(in_sample),
                                                            std::min(in.first_tradable_bar, split - 1), split - 1))},
      {"lastTime", in.open_times[candles - 1]},
      {"mode", in.settings.holdout_from ? "date" : "share"},
      {"outOfSample", summary_value(simulation::period_summary(full.result, benchmark_view(full), split, candles - 1))},
      {"splitBar", split},
      {"splitTime", in.open_times[split]},
  };
}

Json string_list(const std::vector<std::string>& values) {
  Json out = Json::array();
  for (const std::string& v : values) out.push_back(v);
  return out;
}

Result<Json> definitions_value(const composition::Registry& registry, const CompiledBacktest& compiled) {
  // Starts from the compiled nodes, so a node of the graph that the strategy does not use adds no
  // definition through itself.
  VELMAR_TRY(const std::vector<composition::Definition> used, used_definitions(registry, compiled.nodes));
  Json out = Json::array();
  for (const composition::Definition& d : used) out.push_back(d.to_value());
  return out;
}

// Every reason other than signal and time counts the exit bar as held, so a reason added to the
// enum later falls on that side unless it is listed here.
bool holds_exit_bar(simulation::ExitReason reason) {
  return reason != simulation::ExitReason::signal && reason != simulation::ExitReason::time;
}

// Takes the trades of the run that ended at end_bar, and the span is given the same end, so with a
// holdout the event figures leave out the held-out candles.
Json event_context_value(const ReportInputs& in, const simulation::SimulationResult& run, const strategy::EventCalendar* calendar,
                         const strategy::EventWindow& window, std::size_t end_bar) {
  std::vector<EventTrade> trades;
  trades.reserve(run.trades.size());
  for (const simulation::SimTrade& t : run.trades)
    trades.push_back({t.entry_bar, t.exit_bar, t.net_result(), holds_exit_bar(t.exit_reason)});
  // Open times are in milliseconds, so the interval is converted: a daily candle gives 86,400 *
  // 1000 = 86,400,000. The conversion to 64 bits comes before the multiplication, so a long
  // interval cannot overflow a 32-bit product.
  const RunSpan span{in.open_times, std::int64_t{in.alignment.market().interval_seconds} * 1000,
                     in.first_tradable_bar, end_bar};
  return event_context(calendar, window, trades, span);
}

// Definitions and the split are settled before the first simulation, so their errors cost no run.
Result<BacktestReport> report_with(const composition::Registry& registry, const strategy::GraphDocument& graph,
                                   const datasets::Dataset& dataset, const strategy::BacktestSettings& settings,
                                   const CompiledBacktest& compiled, std::size_t first_tradable_bar,
                                   const strategy::EventWindow& window, const strategy::EventCalendar* calendar) {
  VELMAR_TRY(Json definitions, definitions_value(registry, compiled));
  const composition::Alignment alignment = datasets::dataset_alignment(dataset);
  const std::vector<simulation::PriceBar> bars = dataset_bars(dataset);
  const std::span<const std::int64_t> open_times = alignment.timestamps();
  // Borrows the alignment and the bars declared above, so it must not be kept beyond this
  // function.
  const ReportInputs in{graph, dataset, settings, compiled, alignment, bars, open_times, first_tradable_bar};

  VELMAR_TRY(const std::optional<std::size_t> split,
             holdout_split(settings, first_tradable_bar, open_times, bars.size()));
  // Without a holdout the run covers all bars. With a split at 76 of 100, the metrics, trades and
  // equity of the report cover bars 0 to 75.
  const std::size_t end_bar = split.value_or(bars.size());
  VELMAR_TRY(MeasuredRun run, measured_run(in, end_bar));
  Json validation = nullptr;
  // The full run is needed only to compare with the held-out part, so a run without a holdout is
  // simulated once and its validation stays null.
  if (split) {
    VELMAR_TRY(const MeasuredRun full, measured_run(in, bars.size()));
    validation = validation_value(in, run, full, *split);
  }

  Json keys = Json::object();
  keys["alignment"] = alignment.market().to_value();
  keys["currency"] = dataset.manifest.spec.quote_currency;
  keys["dataset"] = dataset_manifest_value(dataset.manifest);
  keys["definitions"] = std::move(definitions);
  keys["entryNode"] = compiled.entry_node_id;
  keys["eventContext"] = event_context_value(in, run.result, calendar, window, end_bar);
  keys["executionMode"] = kBacktestExecutionMode;
  keys["exitNode"] = compiled.exit_node_id ? Json(*compiled.exit_node_id) : Json(nullptr);
  // Read from the simulation, whose input caps the bar at end_bar, and not from the argument.
  keys["firstTradableBar"] = run.result.first_tradable_bar;
  keys["formatVersion"] = 1;
  // The whole graph is stored, including nodes that the strategy does not use.
  keys["graphSnapshot"] = graph.to_value();
  keys["metrics"] = run.metrics.to_value();
  keys["rejectedEntries"] = run.result.rejected_entries;
  keys["rules"] = compiled.risk.to_value();
  keys["settings"] = settings.to_value();
  keys["sourceBindings"] = string_list(compiled.source_bindings);
  keys["validation"] = std::move(validation);
  // Null when the strategy was compiled without World data.
  keys["worldData"] = compiled.world_data;
  // From here on the equity and trades are moved out of the result, so each key that reads them
  // has to be filled above. The condition values are copied because the compiled strategy belongs
  // to the caller.
  ReportLists lists{alignment,
                    end_bar,
                    std::move(run.result.equity),
                    compiled.entry.values,
                    compiled.exit ? std::optional(compiled.exit->values) : std::nullopt,
                    std::move(run.result.trades)};
  // The verdict is built last, from a report that already has its keys, lists and analysis.
  return build_verdict(BacktestReport(std::move(keys), std::move(lists), std::move(run.analysis)));
}

}  // namespace

// Bar i is candle i, with its prices given by position as open, high, low, close. The signals and
// levels are matched to bars by that index.
std::vector<simulation::PriceBar> dataset_bars(const datasets::Dataset& dataset) {
  std::vector<simulation::PriceBar> bars;
  bars.reserve(dataset.candles.size());
  for (const datasets::Candle& c : dataset.candles) bars.push_back({c.open, c.high, c.low, c.close});
  return bars;
}

// The entry signals are a separate argument, so a caller can replace them while the exit, levels
// and rules stay those of the compiled strategy. Each list must hold at least end_bar values,
// because taking the first end_bar of a shorter span is undefined.
Result<simulation::SimulationResult> simulate_compiled_backtest(const CompiledBacktest& compiled,
                                                                std::span<const simulation::StrategySignal> entry_signals,
                                                                std::span<const simulation::PriceBar> bars,
                                                                std::size_t first_tradable_bar, std::size_t end_bar,
                                                                const strategy::BacktestSettings& settings,
                                                                std::span<const simulation::RiskRule> disabled_rules) {
  simulation::SimulationInput input;
  // The input only views the caller's lists, all cut at the same bar, so no value from end_bar on
  // reaches the simulation.
  input.bars = bars.first(end_bar);
  input.entry_signals = entry_signals.first(end_bar);
  // Without an exit the field keeps its default; the same goes for the stop and target levels
  // below.
  if (compiled.exit) input.exit_signals = std::span<const simulation::StrategySignal>(compiled.exit->signals).first(end_bar);
  input.rules = compiled.risk;
  input.disabled_rules = disabled_rules;
  if (compiled.stop_levels) input.stop_levels = simulation::BarValues::of(compiled.stop_levels->values).first(end_bar);
  if (compiled.target_levels)
    input.target_levels = simulation::BarValues::of(compiled.target_levels->values).first(end_bar);
  // The times are passed only when a daily limit is set.
  if (compiled.risk.daily_limit) input.open_times = std::span<const std::int64_t>(compiled.open_times).first(end_bar);
  // A warmup longer than the cut run is capped: a first bar of 50 with an end bar of 40 becomes
  // 40, so no bar is tradable.
  input.first_tradable_bar = std::min(first_tradable_bar, end_bar);
  input.initial_capital = settings.initial_capital;
  input.fee_pct = settings.fee_pct;
  input.slippage_pct = settings.slippage_pct;
  return simulation::simulate_long_trades(input);
}

Result<BacktestReport> backtest_report(const strategy::GraphDocument& graph, const datasets::Dataset& dataset,
                                       const strategy::BacktestSettings& settings, const CompiledBacktest& compiled,
                                       std::size_t first_tradable_bar, const strategy::EventCalendar* calendar) {
  // The event window is checked before any other work, even when no calendar is given.
  VELMAR_TRY(const strategy::EventWindow window, checked_event_window(settings));
  VELMAR_TRY(const composition::Registry* registry, composition::official_registry());
  return report_with(*registry, graph, dataset, settings, compiled, first_tradable_bar, window, calendar);
}

Result<BacktestReport> backtest_report(const composition::Registry& registry, const strategy::GraphDocument& graph,
                                       const datasets::Dataset& dataset, const strategy::BacktestSettings& settings,
                                       const CompiledBacktest& compiled, std::size_t first_tradable_bar,
                                       const strategy::EventCalendar* calendar) {
  // The caller's Registry should be the one the strategy was compiled with, because the
  // definitions in the report are looked up in it.
  VELMAR_TRY(const strategy::EventWindow window, checked_event_window(settings));
  return report_with(registry, graph, dataset, settings, compiled, first_tradable_bar, window, calendar);
}

Result<BacktestReport> backtest_dataset(const strategy::GraphDocument& graph, const datasets::Dataset& dataset,
                                        const strategy::BacktestSettings& settings, const strategy::EventCalendar* calendar,
                                        const strategy::WorldInputs* world) {
  VELMAR_TRY(const composition::Registry* registry, composition::official_registry());
  // Compiling comes first here, so a faulty graph is reported before a faulty event window. The
  // same Registry serves the compilation and the report.
  VELMAR_TRY(const CompiledBacktest compiled, compile_backtest(*registry, graph, dataset, world));
  // Counted against all candles, not only those before a holdout, because the split itself is
  // worked out from this bar.
  const std::size_t first = first_tradable_bar(compiled, dataset.candles.size());
  return backtest_report(*registry, graph, dataset, settings, compiled, first, calendar);
}

}  // namespace velmar::runs
