/*
 * Measures what each removable part of a strategy contributes by simulating the whole strategy and
 * then variants of it over the same bars. For a signals file, the columns become a plan of
 * candidates, the first tradable bar is agreed across the variants, and the normal report is built
 * from that bar. The plan is then run, each result is compared with the whole run, and the
 * sections are added to the report before the verdict is built. Sharing one range matters:
 * otherwise a difference could come from different candles instead of the missing part.
 */
#include "runs/ablation.hpp"

#include <algorithm>

#include "runs/ablation_measure.hpp"
#include "runs/backtest_report.hpp"
#include "runs/holdout.hpp"
#include "runs/signals_backtest.hpp"
#include "runs/verdict.hpp"

namespace velmar::runs {

using support::fail;
using support::Json;
using support::Result;

namespace {

// 7 × 24 × 60 minutes.
constexpr std::uint32_t kMaxEventWindowMinutes = 10'080;

// Checks the effective window, not the raw settings. The sides are judged separately: 0 before and
// 30 after is accepted, and so is 10,080 on both, while 10,081 on either side fails.
Result<strategy::EventWindow> checked_window(const strategy::BacktestSettings& settings) {
  const strategy::EventWindow window = strategy::effective_event_window(settings);
  if (window.before_minutes > kMaxEventWindowMinutes || window.after_minutes > kMaxEventWindowMinutes) {
    return fail("invalid_event_window", "The time before and after an event can be at most 7 days each.");
  }
  if (window.before_minutes == 0 && window.after_minutes == 0) {
    return fail("invalid_event_window", "Set a time before or after an event, or both.");
  }
  return window;
}

// A candidate must carry a rule or a variant, since without a rule the variant is dereferenced. If
// both are set, the rule wins.
Result<simulation::SimulationResult> run_candidate(const AblationCandidate& candidate, const CompiledBacktest& whole,
                                                   std::span<const simulation::PriceBar> bars, const RunSpan& range,
                                                   const strategy::BacktestSettings& settings) {
  if (candidate.rule) {
    // The signals stay those of the whole strategy; only this one risk rule is switched off.
    const simulation::RiskRule off[] = {*candidate.rule};
    return simulate_compiled_backtest(whole, whole.entry.signals, bars, range.first_tradable_bar, range.end_bar,
                                      settings, off);
  }
  // A variant brings its own signals, and the empty last argument switches no risk rule off.
  const CompiledBacktest& variant = *candidate.variant;
  return simulate_compiled_backtest(variant, variant.entry.signals, bars, range.first_tradable_bar, range.end_bar,
                                    settings, {});
}

Json section_value(const RunSpan& range, std::size_t candles, const simulation::Metrics& whole, Json components,
                   const std::vector<std::string>& notes) {
  // The range end is exclusive but the report names the last bar itself: an end of 700 becomes
  // endBar 699. The range must hold at least one bar, or this unsigned subtraction wraps.
  const std::size_t end_bar = range.end_bar - 1;
  // The first tradable bar can lie beyond the range. With 900 and an end of 700, fromTime is taken
  // from bar 699, while firstTradableBar still reports 900.
  const std::size_t from = std::min(range.first_tradable_bar, end_bar);
  Json note_list = Json::array();
  for (const std::string& note : notes) note_list.push_back(note);
  return Json{{"components", std::move(components)},
              {"endBar", end_bar},
              {"firstTradableBar", range.first_tradable_bar},
              {"formatVersion", 1},
              {"fromTime", from < range.open_times.size() ? Json(range.open_times[from]) : Json(nullptr)},
              {"notes", std::move(note_list)},
              {"outOfSampleExcluded", range.end_bar < candles},
              {"toTime", range.open_times[end_bar]},
              {"whole", whole.to_value()}};
}

// The signals file's columns as candidates; a lone entry column is the strategy itself.
AblationPlan signals_plan(const SignalsFile& file, const CompiledBacktest& whole) {
  // The plan keeps only a pointer to the whole strategy, so the caller must keep that object alive
  // as long as the plan.
  AblationPlan plan{&whole, {}, {}};
  const auto count_side = [&](SignalSide side) {
    return std::count_if(file.rules.begin(), file.rules.end(), [&](const SignalRule& r) { return r.side == side; });
  };
  const bool lone_entry = count_side(SignalSide::entry) == 1;
  const bool lone_exit = count_side(SignalSide::exit) == 1;
  // Two entry columns and one exit column give three candidates; one of each gives a single
  // candidate, the exit, and a note about the entry.
  for (std::size_t k = 0; k < file.rules.size(); ++k) {
    const SignalRule& rule = file.rules[k];
    const std::string column = signal_rule_column(rule);
    const bool entry = rule.side == SignalSide::entry;
    if (entry && lone_entry) {
      plan.notes.push_back("The entry has one rule (" + column + "). It is the strategy itself, so it is not removed.");
      continue;
    }
    const char* removal = entry       ? "Entries are decided without this rule."
                          : lone_exit ? "No exit rule. Positions close only at the end of the data."
                                      : "Exits are decided without this rule.";
    Json descriptor{{"column", column},
                    {"detail", "Column " + column + " of " + file.file_name},
                    {"label", rule.name},
                    {"nodeId", nullptr},
                    {"removal", removal},
                    {"role", signal_side_text(rule.side)},
                    {"rule", nullptr}};
    // The index k tells combine_signal_rules which rule to leave out. The empty last member makes
    // run_candidate use the variant.
    plan.candidates.push_back({std::move(descriptor), combine_signal_rules(file.rules, k), std::nullopt});
  }
  // Reached when the file has no exit column and fewer than two entry columns. With a lone entry
  // this note follows the one added above.
  if (plan.candidates.empty()) {
    plan.notes.push_back(
        "Nothing to remove: add a second entry: column or an exit: column to measure what each rule contributes.");
  }
  return plan;
}

}  // namespace

// If the whole strategy can trade from bar 50 and a variant only from bar 60, they all start at
// 60. Candidates that switch off a risk rule have no variant and run on the whole strategy's
// signals, which are already counted.
std::size_t shared_first_tradable_bar(const AblationPlan& plan, std::size_t candles) {
  std::size_t first = first_tradable_bar(*plan.whole, candles);
  for (const AblationCandidate& c : plan.candidates)
    if (c.variant) first = std::max(first, first_tradable_bar(*c.variant, candles));
  return first;
}

Result<void> event_window_ablation(BacktestReport& report, const CompiledBacktest& whole,
                                   std::span<const simulation::PriceBar> bars, const WholeRun& whole_run,
                                   const strategy::EventCalendar* calendar, const RunSpan& range,
                                   const strategy::BacktestSettings& settings) {
  const Json* context = report.contains("eventContext") ? &report["eventContext"] : nullptr;
  // Without a covering calendar this succeeds and leaves the report as it was. The window is
  // checked only afterwards, so an invalid one does not fail such a run.
  if (calendar == nullptr || context == nullptr || !context->is_object() || context->value("status", Json()) != "covered") {
    return {};
  }
  VELMAR_TRY(const strategy::EventWindow window, checked_window(settings));
  const NearEventSkip skip = skip_entries_near_events(whole.entry.signals, range, *calendar, window);
  // Only the signals differ from the whole run; bars, range and settings are the same, so the
  // measured effect belongs to the skipped entries.
  VELMAR_TRY(const simulation::SimulationResult filtered,
             simulate_compiled_backtest(whole, skip.signals, bars, range.first_tradable_bar, range.end_bar, settings, {}));
  Json measured = measure_against_whole({whole_run.result, whole_run.metrics},
                                        {&filtered, simulation::compute_metrics(filtered)});
  measured["skippedSignals"] = skip.skipped;
  report["eventContext"]["withoutEntriesNear"] = std::move(measured);
  return {};
}

// Expects the first tradable bar that the report was built with, so that report and ablation cover
// the same bars.
Result<BacktestReport> finish_ablation(BacktestReport report, const AblationPlan& plan,
                                       const datasets::Dataset& dataset, const strategy::BacktestSettings& settings,
                                       const strategy::EventCalendar* calendar, std::size_t first_tradable_bar) {
  const CompiledBacktest& whole = *plan.whole;
  std::vector<std::int64_t> open_times;
  open_times.reserve(dataset.candles.size());
  for (const datasets::Candle& c : dataset.candles) open_times.push_back(c.open_time);
  const std::size_t candles = open_times.size();
  VELMAR_TRY(const std::optional<std::size_t> split, holdout_split(settings, first_tradable_bar, open_times, candles));
  // Seconds become milliseconds, widened to 64 bits before the multiplication: 30 days are
  // 2,592,000,000 ms, more than a signed 32-bit number holds. With 1000 candles and a split at 700
  // the runs stop after bar 699; without a split they use all 1000.
  const RunSpan range{open_times, std::int64_t{dataset.manifest.spec.interval_seconds} * 1000, first_tradable_bar,
                      split.value_or(candles)};
  const std::vector<simulation::PriceBar> bars = dataset_bars(dataset);

  VELMAR_TRY(const simulation::SimulationResult whole_result,
             simulate_compiled_backtest(whole, whole.entry.signals, bars, first_tradable_bar, range.end_bar, settings, {}));
  // Points at whole_result, which must therefore outlive the comparisons below.
  const WholeRun whole_run{&whole_result, simulation::compute_metrics(whole_result)};

  Json components = Json::array();
  for (const AblationCandidate& candidate : plan.candidates) {
    VELMAR_TRY(const simulation::SimulationResult result, run_candidate(candidate, whole, bars, range, settings));
    Json component = measure_against_whole({whole_run.result, whole_run.metrics},
                                           {&result, simulation::compute_metrics(result)});
    // The descriptor's texts join the measured numbers in one object; for a key present in both,
    // the descriptor's value stays.
    component.update(candidate.descriptor);
    components.push_back(std::move(component));
  }
  report["ablation"] = section_value(range, candles, whole_run.metrics, std::move(components), plan.notes);
  // Runs before the verdict, which is built from the report with both additions in it.
  VELMAR_CHECK(event_window_ablation(report, whole, bars, whole_run, calendar, range, settings));
  return build_verdict(std::move(report));
}

Result<BacktestReport> signals_ablation_run(std::string_view bytes, std::string_view file_name,
                                            const datasets::Dataset& dataset, const strategy::BacktestSettings& settings,
                                            const strategy::EventCalendar* calendar) {
  VELMAR_TRY(const SignalsFile file, parse_signals_file(bytes, file_name, dataset));
  const CompiledBacktest whole = combine_signal_rules(file.rules);
  const AblationPlan plan = signals_plan(file, whole);
  // Needs the finished plan and comes before the report, because the report and the ablation runs
  // both take this bar.
  const std::size_t first = shared_first_tradable_bar(plan, dataset.candles.size());
  VELMAR_TRY(BacktestReport report, signals_backtest_report(file, dataset, settings, whole, first, calendar));
  return finish_ablation(std::move(report), plan, dataset, settings, calendar, first);
}

}  // namespace velmar::runs
