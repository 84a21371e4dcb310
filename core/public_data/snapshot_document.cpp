/*
 * Turns the body text into a RawSnapshot by means of four declarative readers: one for the whole
 * document, which hands its list elements to those for sources, series and events. Only shape and
 * types are settled here; limits, repeated ids and references between records are left to
 * check_snapshot. The readers are function-local statics, built on first use and then shared. Two
 * tables pair enum values with their JSON texts and serve both reading and the text functions.
 */
#include "public_data/snapshot_document.hpp"

#include <array>

#include "support/json_decode.hpp"

namespace velmar::public_data {
namespace {

namespace decode = support::decode;

// Shared by all four readers, so the same key rules hold at every level of the document.
constexpr decode::KeyPolicy kDocument{decode::UnknownKeys::ignore, decode::DuplicateFields::refuse};

// series_reader picks entries 0 to 4 by index, so their positions matter. "other" is kept out of
// that list and is here for frequency_text; a new frequency needs an entry here and a place in the
// reader's list.
constexpr std::array<std::pair<std::string_view, Frequency>, 6> kFrequencies{{
    {"daily", Frequency::daily},
    {"weekly", Frequency::weekly},
    {"monthly", Frequency::monthly},
    {"annual", Frequency::annual},
    {"changes", Frequency::changes},
    {"other", Frequency::other},
}};
constexpr std::array<std::pair<std::string_view, SourceStatus>, 3> kStatuses{{
    {"ok", SourceStatus::ok},
    {"stale", SourceStatus::stale},
    {"failed", SourceStatus::failed},
}};

// A linear search, enough for tables this small. A value without an entry gives an empty view; the
// others refer to string literals and stay valid for the whole run.
template <class E, std::size_t N>
std::string_view text_of(const std::array<std::pair<std::string_view, E>, N>& table, E value) {
  for (const auto& [text, v] : table)
    if (v == value) return text;
  return {};
}

// A key declared with optional_field may be missing and then leaves the member's default. Null is
// a separate matter: decode::optional accepts it, while the plain lists problems and notes refuse
// it. The status has no fallback, so an unknown text there refuses the whole document, unlike an
// unknown frequency.
const auto& source_reader() {
  static const auto reader = decode::record<Source>(
      "Source", kDocument, decode::field("id", &Source::id, decode::string),
      decode::field("name", &Source::name, decode::string), decode::field("url", &Source::url, decode::string),
      decode::field("license", &Source::license, decode::string),
      decode::field("termsUrl", &Source::terms_url, decode::string),
      decode::field("citation", &Source::citation, decode::string),
      decode::field("status", &Source::status,
                    decode::variant<SourceStatus>({kStatuses[0], kStatuses[1], kStatuses[2]})),
      decode::field("checkedAt", &Source::checked_at, decode::i64),
      decode::optional_field("lastSuccessAt", &Source::last_success_at, decode::optional(decode::i64)),
      decode::optional_field("problems", &Source::problems, decode::array_of(decode::string)),
      decode::optional_field("notes", &Source::notes, decode::array_of(decode::string)),
      decode::optional_field("summary", &Source::summary, decode::optional(decode::string)));
  return reader;
}

const auto& series_reader() {
  // Every text outside the five named frequencies reads as `other`.
  static const auto frequency = decode::variant<Frequency>(
      {kFrequencies[0], kFrequencies[1], kFrequencies[2], kFrequencies[3], kFrequencies[4]}, Frequency::other);
  // Each point is a pair of an integer time and a double, so [5, 1.0] reads while a fractional
  // time or a third element is refused.
  static const auto reader = decode::record<RawSeries>(
      "RawSeries", kDocument, decode::field("id", &RawSeries::id, decode::string),
      decode::field("sourceId", &RawSeries::source_id, decode::string),
      decode::field("title", &RawSeries::title, decode::string),
      decode::field("topic", &RawSeries::topic, decode::string),
      decode::field("region", &RawSeries::region, decode::string),
      decode::field("unit", &RawSeries::unit, decode::string),
      decode::field("frequency", &RawSeries::frequency, decode::ref(frequency)),
      decode::field("revises", &RawSeries::revises, decode::boolean),
      decode::field("points", &RawSeries::points, decode::array_of(decode::pair_of(decode::i64, decode::f64))));
  return reader;
}

// The order of the fields is the order of the array form, so moving one changes how event arrays
// are read.
const auto& event_reader() {
  static const auto reader = decode::record<Event>(
      "Event", kDocument, decode::field("id", &Event::id, decode::string),
      decode::field("sourceId", &Event::source_id, decode::string), decode::field("time", &Event::time, decode::i64),
      decode::field("allDay", &Event::all_day, decode::boolean), decode::field("title", &Event::title, decode::string),
      decode::field("kind", &Event::kind, decode::string), decode::field("scheduled", &Event::scheduled, decode::boolean),
      decode::optional_field("detail", &Event::detail, decode::optional(decode::string)),
      decode::optional_field("value", &Event::value, decode::optional(decode::f64)),
      decode::optional_field("unit", &Event::unit, decode::optional(decode::string)));
  return reader;
}

// The first call also builds the three nested readers. Field order matters twice: it gives the
// positions of the array form, and when several keys are missing the earliest one listed is
// reported.
const auto& snapshot_reader() {
  static const auto reader = decode::record<RawSnapshot>(
      "RawSnapshot", kDocument, decode::field("format", &RawSnapshot::format, decode::string),
      decode::field("formatVersion", &RawSnapshot::format_version, decode::u32),
      decode::field("generatedAt", &RawSnapshot::generated_at, decode::i64),
      decode::field("sources", &RawSnapshot::sources, decode::array_of(decode::ref(source_reader()))),
      decode::field("series", &RawSnapshot::series, decode::array_of(decode::ref(series_reader()))),
      decode::field("events", &RawSnapshot::events, decode::array_of(decode::ref(event_reader()))));
  return reader;
}

}  // namespace

std::string_view frequency_text(Frequency f) { return text_of(kFrequencies, f); }
std::string_view status_text(SourceStatus s) { return text_of(kStatuses, s); }

// The prefix marks a failure to read, as opposed to the "was refused" messages of the content
// checks. On success the snapshot is moved out, which avoids copying its point lists.
std::expected<RawSnapshot, std::string> read_snapshot_document(std::string_view body) {
  auto read = decode::from_text(snapshot_reader(), body);
  if (!read) return std::unexpected("World data is not a valid snapshot: " + read.error().text());
  return std::move(*read);
}

}  // namespace velmar::public_data
