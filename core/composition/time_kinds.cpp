/*
 * Builds the definitions of the time nodes: their ports, params, units and help texts. It computes
 * no times; each definition carries a TimeOp in its body that names the operation. The between and
 * session kinds share one window param list, and session_definition then changes two of its
 * defaults by position. Param keys, ranges and texts must stay in step with the evaluation of the
 * same TimeOp.
 */
#include "composition/time_kinds.hpp"

#include "composition/definition_builders.hpp"
#include "composition/indicator_frame.hpp"

namespace velmar::composition {

namespace {

// These texts are shared by several definitions. They are std::string objects set up at program
// start, so time_definitions must not be called from the static initializer of another source
// file, where they may not exist yet.
const std::string kClock =
    "The time of a candle is the moment it closes, which is when VELMAR decides and the next candle opens. Times are "
    "UTC plus the offset. A fixed offset does not follow daylight saving.";
const std::string kClockWarmup = "None. The clock is known at every candle.";
const std::string kClockMissing =
    "The input only gives the timeline. Its values, known or not, do not change the result.";

// The first string of each pair is the stored value that the evaluation compares with, so changing
// it breaks the node; the second is display text. "hour" is the default.
ParamSpec part_param() {
  return ParamSpec{"part", "Part",
                   ChoiceParam{"hour", labelled_choices({{"hour", "Hour (0 to 23)"},
                                                         {"minute", "Minute (0 to 59)"},
                                                         {"minute_of_day", "Minute of the day (0 to 1439)"},
                                                         {"day_of_week", "Day of the week (0 Sunday to 6 Saturday)"},
                                                         {"day_of_month", "Day of the month (1 to 31)"},
                                                         {"month", "Month (1 to 12)"}})}};
}

// Default 0, from -12 to 14 in steps of 0.5: the same grid that utc_offset_param accepts. Widening
// it here alone would offer values that fail when run.
ParamSpec utc_offset_spec() { return number_param("utc_offset", "UTC offset (hours)", 0, -12, 14, 0.5); }

// The series port supplies a timeline and nothing else, which is why the warmup and missing texts
// say that values do not matter. The output is a plain ratio, as the parts are bare numbers.
Definition candle_time_definition() {
  Definition d = primitive_definition(
      "official.candle_time@1", "Candle time", {variable_port("series", Shape::series)}, Shape::series,
      Body{Primitive(TimeOp::part)},
      "One part of the candle's time as a number: the hour (0 to 23), the minute (0 to 59), the minute of the day (0 "
      "to 1439), the day of the week (0 Sunday to 6 Saturday), the day of the month or the month. " +
          kClock,
      "A 1h candle that opens Monday 07:00 UTC closes at 08:00 -> hour 8, minute of the day 480, day of the week 1");
  d.category = "timeframe";
  d.output.unit = UnitRule::exact(Unit::ratio());
  d.params = {part_param(), utc_offset_spec()};
  d.docs.warmup = kClockWarmup;
  d.docs.missing = kClockMissing;
  return d;
}

// The output is a signal, 1 or 0, so the preview is fixed to the range 0 to 1. That line writes
// through d.preview and so depends on primitive_definition having filled it.
Definition time_between_definition() {
  Definition d = primitive_definition(
      "official.time_between@1", "Time of day between", {variable_port("series", Shape::series)}, Shape::series,
      Body{Primitive(TimeOp::between)},
      "True when the candle's time of day is at or after From and before To. When From is later than To the window "
      "crosses midnight. Equal times give an empty window. " +
          kClock,
      "From 08:00 to 17:00 on 1h candles: the candle that opens at 07:00 is true, the one that opens at 16:00 is "
      "false");
  d.category = "logic";
  d.output.unit = UnitRule::exact(Unit::signal());
  d.preview->bounds = std::pair{0.0, 1.0};
  d.params = time_window_params();
  d.docs.warmup = kClockWarmup;
  d.docs.missing = kClockMissing;
  return d;
}

}  // namespace

std::vector<ChoiceOption> labelled_choices(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<ChoiceOption> options;
  for (const auto& [value, label] : pairs) options.push_back({value, label});
  return options;
}

// The order is part of the contract: session_definition reaches the start hour at place 0 and the
// end hour at place 2. Insert a param before them and the wrong defaults change.
std::vector<ParamSpec> time_window_params() {
  return {number_param("start_hour", "From hour", 8, 0, 23, 1),
          number_param("start_minute", "From minute", 0, 0, 59, 1), number_param("end_hour", "To hour", 17, 0, 23, 1),
          number_param("end_minute", "To minute", 0, 0, 59, 1), utc_offset_spec()};
}

// Serves both session kinds, which differ in id, label, op and wording. `what` must read as the
// start of a sentence, since " of the candles that lie whole inside" follows it directly.
Definition session_definition(std::string id, std::string label, TimeOp op, const std::string& what,
                              std::string example) {
  Definition d = primitive_definition(
      std::move(id), std::move(label), {variable_port("candles", Shape::candles)}, Shape::series, Body{Primitive(op)},
      what +
          " of the candles that lie whole inside the latest session that has ended, From to To. It is known from the "
          "candle that closes at To and holds until the next session ends. When From is later than To the session "
          "starts the day before. " +
          kClock,
      std::move(example));
  d.category = "timeframe";
  d.params = time_window_params();
  // Replaces the defaults 8 and 17 with a 00:00 to 07:00 session. This edits a fresh copy of the
  // list, so time_between keeps its own. std::get throws if the param at that place is not a
  // NumberParam.
  std::get<NumberParam>(d.params[0].kind).default_value = 0;
  std::get<NumberParam>(d.params[2].kind).default_value = 7;
  d.docs.warmup = "Unknown until the first session the data covers from its start has ended.";
  d.docs.missing =
      "A session with a missing candle, or with no candle at all, is unknown until the next session ends. Candles must "
      "be shorter than the session.";
  return d;
}

// Callers may index this list, as the tests do, so keep the order when adding a kind.
std::vector<Definition> time_definitions() {
  return {candle_time_definition(), time_between_definition(),
          session_definition("official.session_high@1", "Session high", TimeOp::session_high, "The highest high",
                             "Session 00:00 to 07:00 with highs 5, 9, 7 inside it -> 9 from the candle that closes at "
                             "07:00"),
          session_definition("official.session_low@1", "Session low", TimeOp::session_low, "The lowest low",
                             "Session 00:00 to 07:00 with lows 5, 3, 4 inside it -> 3 from the candle that closes at "
                             "07:00")};
}

}  // namespace velmar::composition
