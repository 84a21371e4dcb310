/*
 * Turns a finished translation into one compact JSON object, and enum values into the texts that
 * stand for them there. translation_json opens the object and writes its keys in a fixed order,
 * handing pieces, the summary and decided inputs to small helpers that append to the same writer.
 * The helpers return nothing, so a failure comes out either where the graph is turned into text or
 * when the writer is finished.
 */
#include "mql5/lib/translation.hpp"

#include <array>
#include <utility>

#include "support/json_writer.hpp"

namespace velmar::mql5 {
namespace {

// Indexed by the enum's underlying value, so the order here must stay that of the enumerators:
// Verdict::unsupported is 2 and reads "unsupported".
constexpr std::array<std::string_view, 4> kind_names{"expert", "indicator", "script", "unknown"};
constexpr std::array<std::string_view, 4> verdict_names{"exact", "different", "unsupported", "ignored"};
constexpr std::array<std::string_view, 5> group_names{"structure", "indicator", "entry", "exit", "risk"};

using support::JsonWriter;

void write_piece(JsonWriter& w, const Piece& piece) {
  w.begin_object();
  w.field("verdict", verdict_name(piece.verdict));
  w.field("group", piece_group_name(piece.group));
  w.field("title", piece.title);
  w.field("detail", piece.detail);
  w.field_u64("start", piece.start);
  w.field_u64("end", piece.end);
  w.field_u64("line", piece.line);
  w.end_object();
}

void write_summary(JsonWriter& w, const TranslationSummary& summary) {
  w.begin_object();
  w.field_u64("exact", summary.exact);
  w.field_u64("different", summary.different);
  w.field_u64("unsupported", summary.unsupported);
  w.field_u64("ignored", summary.ignored);
  w.field("headline", summary.headline);
  w.field_or_null("entry", summary.entry);
  w.field_or_null("exit", summary.exit);
  w.field_or_null("timeframe", summary.timeframe);
  w.end_object();
}

void write_decided_input(JsonWriter& w, const DecidedInput& input) {
  w.begin_object();
  w.field("name", input.name);
  w.field("value", input.value);
  w.field_u64("line", input.line);
  w.end_object();
}

}  // namespace

// at() throws std::out_of_range for a value past the table, as a fifth enumerator without its name
// there would be.
std::string_view program_kind_name(ProgramKind kind) { return kind_names.at(std::to_underlying(kind)); }
std::string_view verdict_name(Verdict verdict) { return verdict_names.at(std::to_underlying(verdict)); }
std::string_view piece_group_name(PieceGroup group) { return group_names.at(std::to_underlying(group)); }

support::JsonResult<std::string> translation_json(const Mql5Translation& translation) {
  JsonWriter w({}, 512 + translation.pieces.size() * 256);
  w.begin_object();
  w.field("kind", program_kind_name(translation.kind));
  w.key("pieces");
  w.begin_array();
  for (const Piece& piece : translation.pieces) write_piece(w, piece);
  w.end_array();
  w.key("summary");
  write_summary(w, translation.summary);
  w.key("graph");
  if (translation.graph) {
    auto graph = translation.graph->to_json_text();
    // A graph that cannot be written ends the call with its own error, and the half-filled writer
    // is dropped.
    if (!graph) return std::unexpected(std::move(graph).error());
    w.raw(*graph);
  } else {
    w.null();
  }
  w.key("decidedInputs");
  w.begin_array();
  for (const DecidedInput& input : translation.decided_inputs) write_decided_input(w, input);
  w.end_array();
  w.field_bool("usesPoints", translation.uses_points);
  w.key("rebuilt");
  w.begin_array();
  for (const std::string& name : translation.rebuilt) w.string(name);
  w.end_array();
  w.end_object();
  return std::move(w).finish();
}

}  // namespace velmar::mql5
