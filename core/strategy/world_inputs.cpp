/*
 * Converts the World data structs to and from JSON. Each struct has one reader, a field list built
 * on first use and then kept; from_json runs it and reduces an error to its message, while
 * WorldInputsReader and EventCalendarReader return the full decode result. The reader of a
 * container uses the reader of its elements. to_json writes the same keys, so a written value
 * reads back equal as long as its point values are finite.
 */
#include "strategy/world_inputs.hpp"

#include <cmath>

namespace velmar::strategy {

namespace decode = support::decode;
using support::Json;

namespace {

// Unknown keys are skipped, so a sender may add fields, but a known key given twice is refused
// rather than letting one of the two win silently.
constexpr decode::KeyPolicy kHandOver{decode::UnknownKeys::ignore, decode::DuplicateFields::refuse};

// A point is the two-element array [time, value], not an object. [86400000,1] gives the value 1.0,
// as the number reader accepts an integer.
decode::DecodeResult<composition::WorldPoint> read_point(const Json& value, const decode::DecodeContext& cx) {
  static constexpr auto pair = decode::pair_of(decode::i64, decode::f64);
  auto p = pair.read(value, cx);
  if (!p) return std::unexpected(std::move(p).error());
  return composition::WorldPoint{p->first, p->second};
}

// The order of the fields matters as well as their names, because a series may also arrive as a
// plain array in this order. rule stands last, so an array of eight elements can leave it off.
const auto& series_reader() {
  // rule is optional in two ways: optional_field lets the key be absent and decode::optional lets
  // it be null. Both leave the member empty.
  static const auto reader = decode::record<WorldSeriesInput>(
      "WorldSeriesInput", kHandOver, decode::field("id", &WorldSeriesInput::id, decode::string),
      decode::field("title", &WorldSeriesInput::title, decode::string),
      decode::field("unit", &WorldSeriesInput::unit, decode::string),
      decode::field("revises", &WorldSeriesInput::revises, decode::boolean),
      decode::field("sourceName", &WorldSeriesInput::source_name, decode::string),
      decode::field("license", &WorldSeriesInput::license, decode::string),
      decode::field("knownUntil", &WorldSeriesInput::known_until, decode::i64),
      decode::field("points", &WorldSeriesInput::points,
                    decode::array_of(decode::reader_fn<composition::WorldPoint>(&read_point))),
      decode::optional_field("rule", &WorldSeriesInput::rule, decode::optional(decode::string)));
  return reader;
}

const auto& inputs_reader() {
  // Calling series_reader() while this record is built completes that static first, so it is also
  // destroyed later than this one.
  static const auto reader = decode::record<WorldInputs>(
      "WorldInputs", kHandOver, decode::field("source", &WorldInputs::source, decode::string),
      decode::field("snapshotSha256", &WorldInputs::snapshot_sha256, decode::string),
      decode::field("generatedAt", &WorldInputs::generated_at, decode::i64),
      decode::field("series", &WorldInputs::series, decode::array_of(decode::ref(series_reader()))));
  return reader;
}

const auto& event_reader() {
  static const auto reader = decode::record<CalendarEvent>(
      "CalendarEvent", kHandOver, decode::field("time", &CalendarEvent::time, decode::i64),
      decode::field("kind", &CalendarEvent::kind, decode::string),
      decode::field("label", &CalendarEvent::label, decode::string));
  return reader;
}

// Types are checked here, not relations: that coveredFrom lies before coveredTo and that the
// events ascend is up to the sender.
const auto& calendar_reader() {
  static const auto reader = decode::record<EventCalendar>(
      "EventCalendar", kHandOver, decode::field("source", &EventCalendar::source, decode::string),
      decode::field("snapshotSha256", &EventCalendar::snapshot_sha256, decode::string),
      decode::field("generatedAt", &EventCalendar::generated_at, decode::i64),
      decode::field("coveredFrom", &EventCalendar::covered_from, decode::i64),
      decode::field("coveredTo", &EventCalendar::covered_to, decode::i64),
      decode::field("events", &EventCalendar::events, decode::array_of(decode::ref(event_reader()))));
  return reader;
}

// Shared by the four from_json methods. The value is moved out of the local result, so long point
// lists are not copied.
template <class R>
std::expected<typename R::value_type, std::string> read_text_error(const R& reader, const Json& value) {
  auto r = decode::from_value(reader, value);
  if (!r) return std::unexpected(std::move(r).error().message);
  return std::move(*r);
}

Json points_to_json(const std::vector<composition::WorldPoint>& points) {
  Json out = Json::array();
  // Json itself has no reserve, so the underlying array is taken by reference to allocate once for
  // a long series.
  auto& array = out.get_ref<Json::array_t&>();
  array.reserve(points.size());
  // JSON cannot hold infinity or NaN, so such a value is written as null. The point keeps its
  // place in the list, but reading it back fails because read_point requires a number.
  for (const composition::WorldPoint& p : points)
    array.push_back(Json::array({p.time, std::isfinite(p.value) ? Json(p.value) : Json(nullptr)}));
  return out;
}

}  // namespace

Json WorldSeriesInput::to_json() const {
  // These names repeat those in series_reader. If a required one were changed in one place only,
  // from_json would refuse what to_json wrote.
  Json out{{"id", id},
           {"title", title},
           {"unit", unit},
           {"revises", revises},
           {"sourceName", source_name},
           {"license", license},
           {"knownUntil", known_until},
           {"points", points_to_json(points)}};
  if (rule) out["rule"] = *rule;
  return out;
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

std::expected<WorldSeriesInput, std::string> WorldSeriesInput::from_json(const Json& value) {
  return read_text_error(series_reader(), value);
}
std::expected<WorldInputs, std::string> WorldInputs::from_json(const Json& value) {
  return read_text_error(inputs_reader(), value);
}
std::expected<CalendarEvent, std::string> CalendarEvent::from_json(const Json& value) {
  return read_text_error(event_reader(), value);
}
std::expected<EventCalendar, std::string> EventCalendar::from_json(const Json& value) {
  return read_text_error(calendar_reader(), value);
}

// Passes the caller's context on and returns the whole decode error, where WorldInputs::from_json
// keeps just the message.
decode::DecodeResult<WorldInputs> WorldInputsReader::read(const Json& value, const decode::DecodeContext& cx) const {
  return inputs_reader().read(value, cx);
}
decode::DecodeResult<EventCalendar> EventCalendarReader::read(const Json& value, const decode::DecodeContext& cx) const {
  return calendar_reader().read(value, cx);
}

}  // namespace velmar::strategy
