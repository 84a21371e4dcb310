/*
 * Cuts the data of a run out of a World data snapshot and decides which snapshot to cut from. Both
 * run functions take the same path: the kept snapshot if it was fetched within the hour and gives
 * a complete answer, otherwise one forced refresh, and if that fails the kept snapshot whatever
 * its age. The two cuts treat gaps differently: a series without a usable source is left out,
 * while a calendar kind without one means no calendar. State between runs is held by the client,
 * whose check spacing limits how often the forced refresh reaches the service.
 */
#include "public_data/run_world_data.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>

namespace velmar::public_data {
namespace {

using support::Json;

// An event must match both the kind and the source of a row. Each further row is one more
// condition for having a calendar at all and can only narrow its covered span.
constexpr std::array<CalendarKind, 3> kCalendarKinds{{
    {"fomc", "fed", "FOMC statement"},
    {"us_cpi_release", "blsreleases", "US CPI release"},
    {"us_jobs_release", "blsreleases", "US jobs report"},
}};

// The first source with this id, when it has succeeded once and is not failed.
const Source* usable_source(const WorldSnapshot& snapshot, std::string_view id) {
  // The first match decides, even if a later source with the same id would be usable. The result
  // points into `snapshot` and is valid only as long as its sources stay in place.
  const auto found = std::ranges::find(snapshot.sources, id, &Source::id);
  if (found == snapshot.sources.end() || !found->last_success_at || found->status == SourceStatus::failed) return nullptr;
  return &*found;
}

// Midnight UTC on 1 January of the year in which `time` falls.
std::int64_t start_of_year(std::int64_t time) {
  using namespace std::chrono;
  // floor rounds towards the past, which matters before 1970: -1 ms falls on 31 December 1969 and
  // gives -31,536,000,000, where truncation would give 1 January 1970.
  const year_month_day day{floor<days>(sys_time<milliseconds>(milliseconds(time)))};
  return duration_cast<milliseconds>(sys_days(day.year() / January / 1).time_since_epoch()).count();
}

bool fetched_within_reuse(const WorldSnapshot& snapshot, std::int64_t now) {
  // A fetch time at or after `now` counts as fresh, which also keeps the subtraction below from
  // wrapping. An age of exactly 3,600,000 ms is still reused.
  if (snapshot.fetched_at >= now) return true;
  // fetched_at < now, so the unsigned difference is the exact age.
  return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(snapshot.fetched_at) <=
         static_cast<std::uint64_t>(kReuseWindowMs);
}

// A forced refresh's snapshot; the kept one when the refresh fails.
std::optional<WorldSnapshot> refreshed_or_kept(PublicDataClient& client, std::optional<WorldSnapshot> kept,
                                               std::int64_t now, const AgentMaker& make_agent) {
  // The agent is made only here, so a run served from the kept snapshot creates none. The error
  // text of a failed refresh ends here too: callers see an older snapshot or none.
  const auto agent = make_agent();
  auto refreshed = client.refresh(*agent, true, now);
  if (refreshed) return std::move(*refreshed);
  return kept;
}

}  // namespace

Json WorldSeriesInput::to_json() const {
  Json out_points = Json::array();
  auto& array = out_points.get_ref<Json::array_t&>();
  array.reserve(points.size());
  // JSON cannot write NaN or an infinity, so such a value becomes null. The point itself stays,
  // and the times remain complete.
  for (const SeriesPoint& p : points)
    array.push_back(Json::array({p.time, std::isfinite(p.value) ? Json(p.value) : Json(nullptr)}));
  return Json{{"id", id},
              {"title", title},
              {"unit", unit},
              {"revises", revises},
              {"sourceName", source_name},
              {"license", license},
              {"knownUntil", known_until},
              {"points", std::move(out_points)}};
}

Json WorldInputs::to_json() const {
  Json out_series = Json::array();
  for (const WorldSeriesInput& s : series) out_series.push_back(s.to_json());
  return Json{{"source", source},
              {"snapshotSha256", snapshot_sha256},
              {"generatedAt", generated_at},
              {"series", std::move(out_series)}};
}

Json CalendarEvent::to_json() const { return Json{{"time", time}, {"kind", kind}, {"label", label}}; }

Json EventCalendar::to_json() const {
  Json out_events = Json::array();
  for (const CalendarEvent& e : events) out_events.push_back(e.to_json());
  return Json{{"source", source},
              {"snapshotSha256", snapshot_sha256},
              {"generatedAt", generated_at},
              {"coveredFrom", covered_from},
              {"coveredTo", covered_to},
              {"events", std::move(out_events)}};
}

std::span<const CalendarKind> calendar_kinds() { return kCalendarKinds; }

std::optional<WorldSeriesInput> world_series_input(const WorldSnapshot& snapshot, const WorldSeries& series) {
  const Source* source = usable_source(snapshot, series.source_id);
  if (source == nullptr) return std::nullopt;
  // usable_source has checked last_success_at, so it can be dereferenced here. The points are
  // copied, and the input can outlive the snapshot.
  return WorldSeriesInput{series.id,   series.title,   series.unit,           series.revises,
                          source->name, source->license, *source->last_success_at, series.points};
}

WorldInputs world_inputs(const WorldSnapshot& snapshot, std::span<const std::string> ids) {
  WorldInputs inputs{snapshot.source, snapshot.sha256, snapshot.generated_at, {}};
  for (const WorldSeries& s : snapshot.series) {
    if (std::ranges::find(ids, s.id) == ids.end()) continue;
    if (auto input = world_series_input(snapshot, s)) inputs.series.push_back(std::move(*input));
  }
  return inputs;
}

std::optional<EventCalendar> event_calendar(const WorldSnapshot& snapshot) {
  // Starts with the widest possible span, which each row then narrows from both sides.
  EventCalendar calendar{snapshot.source, snapshot.sha256, snapshot.generated_at,
                         std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), {}};
  for (const CalendarKind& row : kCalendarKinds) {
    const Source* source = usable_source(snapshot, row.source_id);
    if (source == nullptr) return std::nullopt;
    std::optional<std::int64_t> earliest;
    for (const Event& e : snapshot.events) {
      if (e.source_id != row.source_id || e.kind != row.kind || e.all_day) continue;
      calendar.events.push_back({e.time, std::string(row.kind), std::string(row.label)});
      earliest = std::min(earliest.value_or(e.time), e.time);
    }
    // One kind without a timed event ends the whole calendar, since its absence could be mistaken
    // for a time without announcements.
    if (!earliest) return std::nullopt;
    calendar.covered_to = std::min(calendar.covered_to, *source->last_success_at);
    // The latest of the kinds' first years wins: first events in 2010, 2012 and 2015 give 1
    // January 2015, because before that one kind is not yet covered. Events outside the span stay
    // in the list.
    calendar.covered_from = std::max(calendar.covered_from, start_of_year(*earliest));
  }
  // Events at the same time are ordered by kind as text, so "fomc" precedes "us_cpi_release".
  // Equal time and kind keep their snapshot order.
  std::ranges::stable_sort(calendar.events, [](const CalendarEvent& a, const CalendarEvent& b) {
    return a.time != b.time ? a.time < b.time : a.kind < b.kind;
  });
  return calendar;
}

std::optional<WorldInputs> run_world_inputs(PublicDataClient& client, std::span<const std::string> ids,
                                            std::int64_t now, const AgentMaker& make_agent) {
  if (ids.empty()) return std::nullopt;
  auto kept = client.kept_snapshot(now);
  if (kept && fetched_within_reuse(*kept, now)) {
    WorldInputs inputs = world_inputs(*kept, ids);
    // Fewer series than ids means that something asked for is missing, and a newer snapshot might
    // have it, so even a fresh one leads to a refresh.
    if (inputs.series.size() >= ids.size()) return inputs;
  }
  const auto snapshot = refreshed_or_kept(client, std::move(kept), now, make_agent);
  if (!snapshot) return std::nullopt;
  // No second completeness check: after the refresh the run gets the series there are, possibly an
  // empty list.
  return world_inputs(*snapshot, ids);
}

std::optional<EventCalendar> run_event_calendar(PublicDataClient& client, std::int64_t now,
                                                const AgentMaker& make_agent) {
  auto kept = client.kept_snapshot(now);
  // A fresh snapshot that yields no calendar is treated like an old one and refreshed. The result
  // below can still be none.
  if (kept && fetched_within_reuse(*kept, now))
    if (auto calendar = event_calendar(*kept)) return calendar;
  const auto snapshot = refreshed_or_kept(client, std::move(kept), now, make_agent);
  if (!snapshot) return std::nullopt;
  return event_calendar(*snapshot);
}

}  // namespace velmar::public_data
