#pragma once
// The World data a run receives, as the run side declares it: the World series the graph reads
// (WorldInputs) and the calendar of announced events (EventCalendar). They arrive as JSON values
// and are read back here; the run's placement adds each series' publication rule.
//   auto world = WorldInputs::from_json(client_value);   // std::expected<WorldInputs, std::string>
//   support::Json section = world->to_json();            // "rule" only where set
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "composition/world_series_input.hpp"
#include "support/json.hpp"
#include "support/json_decode.hpp"

namespace velmar::strategy {

struct WorldSeriesInput {
  std::string id;
  std::string title;
  std::string unit;
  // The source revises values it already published.
  bool revises = false;
  std::string source_name;
  std::string license;
  // Unix milliseconds up to which the source was collected.
  std::int64_t known_until = 0;
  // [time, value] pairs, oldest first, as given (not checked here).
  std::vector<composition::WorldPoint> points;
  // The publication rule a run applied; written only when present.
  std::optional<std::string> rule;

  [[nodiscard]] support::Json to_json() const;
  [[nodiscard]] static std::expected<WorldSeriesInput, std::string> from_json(const support::Json& value);
  friend bool operator==(const WorldSeriesInput&, const WorldSeriesInput&) = default;
};

struct WorldInputs {
  std::string source;
  std::string snapshot_sha256;
  std::int64_t generated_at = 0;
  std::vector<WorldSeriesInput> series;

  [[nodiscard]] support::Json to_json() const;
  [[nodiscard]] static std::expected<WorldInputs, std::string> from_json(const support::Json& value);
  friend bool operator==(const WorldInputs&, const WorldInputs&) = default;
};

struct CalendarEvent {
  // Unix milliseconds of the announcement.
  std::int64_t time = 0;
  // "fomc", "us_cpi_release", ...
  std::string kind;
  // "FOMC statement", "US CPI release", ...
  std::string label;

  [[nodiscard]] support::Json to_json() const;
  [[nodiscard]] static std::expected<CalendarEvent, std::string> from_json(const support::Json& value);
  friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

struct EventCalendar {
  std::string source;
  std::string snapshot_sha256;
  std::int64_t generated_at = 0;
  // The span the calendar lists every event for, both ends inclusive.
  std::int64_t covered_from = 0;
  std::int64_t covered_to = 0;
  // In ascending time order.
  std::vector<CalendarEvent> events;

  [[nodiscard]] support::Json to_json() const;
  [[nodiscard]] static std::expected<EventCalendar, std::string> from_json(const support::Json& value);
  friend bool operator==(const EventCalendar&, const EventCalendar&) = default;
};

// The readers, for command arguments (`decode::argument(args, "strategy_trade_replay", "world", ...)`).
struct WorldInputsReader {
  using value_type = WorldInputs;
  [[nodiscard]] support::decode::DecodeResult<WorldInputs> read(const support::Json& value,
                                                              const support::decode::DecodeContext& cx) const;
};
struct EventCalendarReader {
  using value_type = EventCalendar;
  [[nodiscard]] support::decode::DecodeResult<EventCalendar> read(const support::Json& value,
                                                                const support::decode::DecodeContext& cx) const;
};
inline constexpr WorldInputsReader world_inputs_reader{};
inline constexpr EventCalendarReader event_calendar_reader{};

}  // namespace velmar::strategy
