/*
 * Measures what one part of a strategy contributes by setting a run without it against the whole
 * strategy's run, and clears entry signals that would fill near calendar events. Differences are
 * signed so that a positive return contribution means the whole strategy did better with the part.
 * The event filter works on a copy of the signals and asks the window test once for each true
 * signal in the span.
 */
#include "runs/ablation_measure.hpp"

#include <algorithm>
#include <cmath>

namespace velmar::runs {

using support::Json;

namespace {

// Windows are given in minutes, while candle and event times are in milliseconds.
constexpr std::int64_t kMinuteMillis = 60'000;

// JSON has no form for NaN or infinity, so such figures are written as null.
Json finite_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

}  // namespace

bool trades_equal(std::span<const simulation::SimTrade> a, std::span<const simulation::SimTrade> b) {
  return std::ranges::equal(a, b);
}

std::string_view contribution_effect(bool same_trades, double return_contribution_pp) {
  // A NaN fails both comparisons, this one and the one below, and so ends as "hurt". Equal trades
  // are asked first and win over any contribution.
  if (same_trades || std::abs(return_contribution_pp) < kNoEffectPp) return "none";
  return return_contribution_pp > 0 ? "helped" : "hurt";
}

Json measure_against_whole(const RunComparison& whole, const RunComparison& run) {
  const bool same = trades_equal(whole.run->trades, run.run->trades);
  const double return_pp = whole.metrics.total_return_pct - run.metrics.total_return_pct;
  // Subtracted the other way round from the return, so it is positive when the run without the
  // part has the larger drawdown figure.
  const double drawdown_pp = run.metrics.max_drawdown_pct - whole.metrics.max_drawdown_pct;
  // Cast before subtracting, so a run with more trades than the whole gives a negative number
  // instead of wrapping round.
  const auto trade_difference =
      static_cast<std::int64_t>(whole.metrics.trades) - static_cast<std::int64_t>(run.metrics.trades);
  // The effect is taken from the raw difference, not from the value written as null, so a report
  // can hold a null return contribution beside an effect.
  return Json{{"drawdownContributionPp", finite_or_null(drawdown_pp)},
              {"effect", contribution_effect(same, return_pp)},
              {"metrics", run.metrics.to_value()},
              {"returnContributionPp", finite_or_null(return_pp)},
              {"sameTrades", same},
              {"tradeDifference", trade_difference}};
}

bool mark_entries_near_events(std::int64_t fill_time, std::span<const strategy::CalendarEvent> events,
                              const strategy::EventWindow& window) {
  // Multiplied in 64 bits: 36,000 minutes are already 2,160,000,000 ms, more than a 32-bit int
  // holds.
  const std::int64_t before = std::int64_t{window.before_minutes} * kMinuteMillis;
  const std::int64_t after = std::int64_t{window.after_minutes} * kMinuteMillis;
  // Binary search for the first event whose window has not ended by the fill. It needs ascending
  // event times. Later events also start later, so if the fill is before this window it is before
  // all that follow. With an event at 3h, another at 7h and 60 minutes each side, a fill at 4h
  // passes over the first and fails the second, which starts at 6h.
  const auto next = std::partition_point(events.begin(), events.end(),
                                         [&](const strategy::CalendarEvent& e) { return !(fill_time < e.time + after); });
  return next != events.end() && next->time - before <= fill_time;
}

NearEventSkip skip_entries_near_events(std::span<const simulation::StrategySignal> signals, const RunSpan& span,
                                       const strategy::EventCalendar& calendar, const strategy::EventWindow& window) {
  NearEventSkip out{std::vector<simulation::StrategySignal>(signals.begin(), signals.end()), 0};
  // The smallest of the three bounds keeps both index uses below in range when the signals or open
  // times are shorter than the span.
  const std::size_t end = std::min({span.end_bar, out.signals.size(), span.open_times.size()});
  for (std::size_t i = 0; i < end; ++i) {
    if (out.signals[i] != simulation::StrategySignal::yes) continue;
    // The fill time is the open time plus one interval, not a look at the next open time, so the
    // last candle needs no special case.
    if (mark_entries_near_events(span.open_times[i] + span.interval_ms, calendar.events, window)) {
      out.signals[i] = simulation::StrategySignal::no;
      ++out.skipped;
    }
  }
  return out;
}

}  // namespace velmar::runs
