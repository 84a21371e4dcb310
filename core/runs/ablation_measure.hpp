#pragma once
// How an ablation compares a run without one part against the whole strategy, and the entries it
// skips near announced events.
//   support::Json m = measure_against_whole(whole, run);   // metrics, sameTrades, effect, ...
//   NearEventSkip skip = skip_entries_near_events(entry_signals, span, calendar, window);
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "strategy/backtest_settings.hpp"
#include "runs/event_context.hpp"
#include "strategy/world_inputs.hpp"
#include "simulation/metrics.hpp"
#include "simulation/simulation.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// Below this size a return contribution counts as no effect.
inline constexpr double kNoEffectPp = 1e-9;

// Same length and pairwise equal entry and exit bars, prices, quantities, fees and exit reasons
// (a NaN never equals anything).
[[nodiscard]] bool trades_equal(std::span<const simulation::SimTrade> a, std::span<const simulation::SimTrade> b);

// One simulation measured against the whole strategy's.
struct RunComparison {
  const simulation::SimulationResult* run;
  simulation::Metrics metrics;
};

// {"drawdownContributionPp", "effect", "metrics", "returnContributionPp", "sameTrades", "tradeDifference"}.
[[nodiscard]] support::Json measure_against_whole(const RunComparison& whole, const RunComparison& run);

// "none" when the trades are the same or the contribution is below kNoEffectPp; else "helped" for
// a positive contribution and "hurt" otherwise (also when it is not a number).
[[nodiscard]] std::string_view contribution_effect(bool same_trades, double return_contribution_pp);

struct NearEventSkip {
  std::vector<simulation::StrategySignal> signals;
  std::uint64_t skipped = 0;
};

// Whether an entry filled at `fill_time` lies in [event - before, event + after) of some event
// (events in ascending time order).
[[nodiscard]] bool mark_entries_near_events(std::int64_t fill_time, std::span<const strategy::CalendarEvent> events,
                                            const strategy::EventWindow& window);

// A copy of the entry signals in which every true signal before the span's end whose fill (the
// next candle's open) is near an event is false, with their count.
[[nodiscard]] NearEventSkip skip_entries_near_events(std::span<const simulation::StrategySignal> signals,
                                                     const RunSpan& span, const strategy::EventCalendar& calendar,
                                                     const strategy::EventWindow& window);

}  // namespace velmar::runs
