#pragma once
// The World data a run reads, as this side declares it: the World series its graph asks for
// (WorldInputs) and the calendar of announced events (EventCalendar), cut from the kept snapshot
// and handed over as JSON values. A snapshot fetched within the hour is reused without the network.
//   auto inputs = run_world_inputs(client, {"treasury.par.10y"}, now, make_agent);
//   if (inputs) run_side_value = inputs->to_json();        // read back by the run's own reader
//   auto calendar = run_event_calendar(client, now, make_agent);
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_agent.hpp"
#include "public_data/public_data_client.hpp"
#include "public_data/world_data.hpp"
#include "support/json.hpp"

namespace velmar::public_data {

// A kept snapshot fetched at most this long ago is used without asking the service.
inline constexpr std::int64_t kReuseWindowMs = 3'600'000;

struct WorldSeriesInput {
  std::string id;
  std::string title;
  std::string unit;
  bool revises = false;
  std::string source_name;
  std::string license;
  // The source's lastSuccessAt.
  std::int64_t known_until = 0;
  std::vector<SeriesPoint> points;

  // The eight fields; points as [time, value], a value that is not finite as null.
  [[nodiscard]] support::Json to_json() const;
};

struct WorldInputs {
  std::string source;
  std::string snapshot_sha256;
  std::int64_t generated_at = 0;
  std::vector<WorldSeriesInput> series;

  [[nodiscard]] support::Json to_json() const;
};

struct CalendarEvent {
  std::int64_t time = 0;
  std::string kind;
  std::string label;

  [[nodiscard]] support::Json to_json() const;
};

struct EventCalendar {
  std::string source;
  std::string snapshot_sha256;
  std::int64_t generated_at = 0;
  std::int64_t covered_from = 0;
  std::int64_t covered_to = 0;
  std::vector<CalendarEvent> events;

  [[nodiscard]] support::Json to_json() const;
};

// One calendar kind: the events of this kind announced by this source.
struct CalendarKind {
  std::string_view kind;
  std::string_view source_id;
  std::string_view label;
};
// "fomc" (fed), "us_cpi_release" and "us_jobs_release" (blsreleases), in that order.
[[nodiscard]] std::span<const CalendarKind> calendar_kinds();

// The series of `snapshot` whose ids are among `ids`, in snapshot order, each with a usable source.
[[nodiscard]] WorldInputs world_inputs(const WorldSnapshot& snapshot, std::span<const std::string> ids);
// None when the series' source is missing, has never succeeded or is failed.
[[nodiscard]] std::optional<WorldSeriesInput> world_series_input(const WorldSnapshot& snapshot,
                                                                 const WorldSeries& series);
// None unless every calendar kind has a usable source and at least one timed event.
[[nodiscard]] std::optional<EventCalendar> event_calendar(const WorldSnapshot& snapshot);

// A new HTTP agent for one forced refresh.
using AgentMaker = std::function<std::unique_ptr<http::Agent>()>;

// The runs' World data: none for no ids (the client untouched), or when no snapshot is kept,
// stored or downloadable; a failed refresh falls back to the kept snapshot however old.
[[nodiscard]] std::optional<WorldInputs> run_world_inputs(PublicDataClient& client, std::span<const std::string> ids,
                                                          std::int64_t now, const AgentMaker& make_agent);
[[nodiscard]] std::optional<EventCalendar> run_event_calendar(PublicDataClient& client, std::int64_t now,
                                                              const AgentMaker& make_agent);

}  // namespace velmar::public_data
