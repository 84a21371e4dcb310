/*
 * Describes which calendar events fell inside a backtest and how the trades relate to them. The
 * run's time span is derived from its bars and compared with the period the calendar covers; only
 * a fully covered run gets counts, trade relations and an event list. Events are held as pointers
 * into the calendar, and their positions in the filtered list serve as indexes in the report.
 */
#include "runs/event_context.hpp"

#include <algorithm>
#include <string_view>

namespace velmar::runs {

using support::Json;

namespace {

using RunEvents = std::vector<const strategy::CalendarEvent*>;

// If no bar before end_bar is tradable, the last bar is used: first 19 with end 10 gives bar 9.
// end_bar must be at least 1, or the subtraction wraps around.
std::int64_t from_time(const RunSpan& span) {
  const std::size_t bar = span.first_tradable_bar < span.end_bar ? span.first_tradable_bar : span.end_bar - 1;
  return span.open_times[bar];
}
// The moment the last bar closes, used as an exclusive end.
std::int64_t to_time(const RunSpan& span) { return span.open_times[span.end_bar - 1] + span.interval_ms; }

Json event_kind_counts(const RunEvents& events) {
  Json kinds = Json::array();
  for (const strategy::CalendarEvent* e : events) {
    // Kinds are listed in order of first appearance, and the first event of a kind supplies its
    // label.
    auto it = std::ranges::find_if(kinds, [&](const Json& k) { return k["kind"].get_ref<const std::string&>() == e->kind; });
    if (it == kinds.end())
      kinds.push_back(Json{{"kind", e->kind}, {"label", e->label}, {"count", std::uint64_t{1}}});
    else
      (*it)["count"] = (*it)["count"].get<std::uint64_t>() + 1;
  }
  return kinds;
}

Json collect_event_values(const RunEvents& events) {
  Json list = Json::array();
  for (const strategy::CalendarEvent* e : events) list.push_back(Json{{"time", e->time}, {"kind", e->kind}, {"label", e->label}});
  return list;
}

// Number of run events strictly before `t`.
std::size_t events_before(const RunEvents& events, std::int64_t t) {
  // The binary search needs events in ascending time, which the filter only preserves, so the
  // calendar itself must be sorted.
  return static_cast<std::size_t>(
      std::ranges::lower_bound(events, t, {}, [](const strategy::CalendarEvent* e) { return e->time; }) - events.begin());
}

// Fills "exposed", "tradesAtEvents" and "tradeEvents".
void relate_trades(Json& out, const RunEvents& events, std::span<const EventTrade> trades, const RunSpan& span) {
  std::uint64_t at_events = 0;
  std::uint64_t others = 0;
  double at_pnl = 0.0;
  double other_pnl = 0.0;
  Json positions = Json::array();
  Json trade_events = Json::array();
  for (std::size_t i = 0; i < trades.size(); ++i) {
    const EventTrade& t = trades[i];
    const std::int64_t entry = span.open_times[t.entry_bar];
    // A position still held during its exit bar is exposed until that bar closes; otherwise
    // exposure ends when the bar opens.
    const std::int64_t exit = span.open_times[t.exit_bar] + (t.holds_exit_bar ? span.interval_ms : 0);
    const std::size_t first = events_before(events, entry);
    // Entry is inclusive and exit exclusive. With events at 100, 200 and 300, a trade from 150 to
    // 300 gets first 1 and last 2, so it holds only event 1.
    if (first < events.size() && events[first]->time < exit) {
      const std::size_t last = events_before(events, exit);
      Json held = Json::array();
      for (std::size_t k = first; k < last; ++k) held.push_back(static_cast<std::uint64_t>(k));
      // Pushed together with the held events, so the same index in "tradesAtEvents" and
      // "tradeEvents" means the same trade.
      positions.push_back(static_cast<std::uint64_t>(i));
      trade_events.push_back(std::move(held));
      ++at_events;
      at_pnl += t.net_pnl;
    } else {
      ++others;
      other_pnl += t.net_pnl;
    }
  }
  out["exposed"] = Json{{"trades", at_events}, {"netPnl", at_pnl}, {"otherTrades", others}, {"otherNetPnl", other_pnl}};
  out["tradesAtEvents"] = std::move(positions);
  out["tradeEvents"] = std::move(trade_events);
}

}  // namespace

// The result points into the given events, which must outlive it. An event exactly at the end is
// left out.
std::vector<const strategy::CalendarEvent*> events_in_run_window(std::span<const strategy::CalendarEvent> events, std::int64_t from,
                                                       std::int64_t to) {
  RunEvents out;
  for (const strategy::CalendarEvent& e : events)
    if (from <= e.time && e.time < to) out.push_back(&e);
  return out;
}

Json event_context(const strategy::EventCalendar* calendar, const strategy::EventWindow& window, std::span<const EventTrade> trades,
                   const RunSpan& span) {
  // The window is only written to the report here; trades are matched by the time they were held.
  Json out{{"formatVersion", 1}, {"window", window.to_value()}};
  if (calendar == nullptr) {
    out["status"] = "unavailable";
    return out;
  }
  const std::int64_t from = from_time(span);
  const std::int64_t to = to_time(span);
  out["source"] = calendar->source;
  out["snapshotSha256"] = calendar->snapshot_sha256;
  out["generatedAt"] = calendar->generated_at;
  out["coveredFrom"] = calendar->covered_from;
  out["coveredTo"] = calendar->covered_to;
  out["fromTime"] = from;
  out["toTime"] = to;
  // Partial coverage gives no counts at all, since they could be too low. Ending exactly where
  // coverage ends is accepted.
  if (to > calendar->covered_to || from < calendar->covered_from) {
    out["status"] = "not_covered";
    return out;
  }
  const RunEvents events = events_in_run_window(calendar->events, from, to);
  out["status"] = "covered";
  out["events"] = static_cast<std::uint64_t>(events.size());
  out["kinds"] = event_kind_counts(events);
  relate_trades(out, events, trades, span);
  // Must use the same events in the same order as relate_trades, whose indexes refer to this list.
  out["list"] = collect_event_values(events);
  return out;
}

}  // namespace velmar::runs
