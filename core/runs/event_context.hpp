#pragma once
// How a run's trades relate to announced market events: which calendar events fell inside the
// run, which trades held a position at one of them, and how those trades did against the rest.
//   support::Json ctx = event_context(&calendar, window, trades, RunSpan{open_times, 3'600'000, 20, n});
//   ctx["status"];   // "unavailable", "not_covered" or "covered"
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "strategy/backtest_settings.hpp"
#include "strategy/world_inputs.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// One simulated trade as the event context reads it.
struct EventTrade {
  std::size_t entry_bar = 0;
  std::size_t exit_bar = 0;
  // (exit price - entry price) x quantity - fees.
  double net_pnl = 0;
  // Stops, targets and the end of the data hold through the end of the exit bar; exit signals
  // and time exits leave at its open.
  bool holds_exit_bar = false;
};

// The measured candles of a run.
struct RunSpan {
  // Candle open times, ascending; at least one.
  std::span<const std::int64_t> open_times;
  std::int64_t interval_ms = 0;
  std::size_t first_tradable_bar = 0;
  // One past the last measured candle.
  std::size_t end_bar = 0;
};

// The run events: calendar events with fromTime <= time < toTime, in calendar order.
[[nodiscard]] std::vector<const strategy::CalendarEvent*> events_in_run_window(std::span<const strategy::CalendarEvent> events,
                                                                     std::int64_t from_time, std::int64_t to_time);

// The EventContext object of a report. Never fails.
[[nodiscard]] support::Json event_context(const strategy::EventCalendar* calendar, const strategy::EventWindow& window,
                                          std::span<const EventTrade> trades, const RunSpan& span);

}  // namespace velmar::runs
