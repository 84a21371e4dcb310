/*
 * Turns each kind of candle-based series into a part of the graph, or refuses it with a reason for
 * the user. series_of_kind picks the builder function by the kind held in the series. The function
 * places the nodes of the value first and then moves the result back by the shift, less the one
 * candle that graph_shift takes off. Series that can live on a second timeframe end in
 * read_on_candles, which also brings them back to the run timeframe, while clock parts and kept
 * values are shifted directly. Notes gather on the part along the way, wherever the graph reads
 * something else than the code does.
 */
#include "mql5/graph/series_kinds.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "mql5/graph/arithmetic.hpp"
#include "mql5/graph/conditions.hpp"
#include "mql5/graph/indicator_mapping.hpp"
#include "mql5/graph/labels.hpp"
#include "mql5/graph/number_texts.hpp"
#include "mql5/graph/prices.hpp"
#include "mql5/value/internal/overloaded.hpp"

namespace velmar::mql5 {
namespace {

using S = SymbolicSeries;

constexpr std::string_view kFormingCandleNote =
    "The code reads the candle that is still forming. VELMAR decides on closed candles, so it uses the last closed "
    "one.";
constexpr std::string_view kBrokerClockNote =
    "MetaTrader's clock is the broker's server time, often UTC+2 or UTC+3. VELMAR's candles are in UTC, so set the "
    "UTC offset on the Candle time node to your broker's.";
constexpr std::string_view kKeptValueNote =
    "The code keeps this value from one tick to the next. VELMAR rebuilds it from the candles where the code sets it, "
    "so it is unknown until those candles have happened once in the data.";
constexpr std::string_view kSessionNote =
    "VELMAR's session range is complete from the close of the candle that ends the session. A copy by time in "
    "MetaTrader also includes the candle that opens at the end time.";

constexpr std::int64_t kSecondsPerDay = 86400;

struct ClockPart {
  TimePartKind part;
  std::string_view param;
  std::string_view label;
};
// A part without a row is refused by clock_part as the year, so a new kind of part needs a row
// here or a refusal of its own.
constexpr std::array<ClockPart, 6> clock_parts = {{
    {TimePartKind::month, "month", "month"},
    {TimePartKind::day_of_month, "day_of_month", "day of the month"},
    {TimePartKind::day_of_week, "day_of_week", "day of the week"},
    {TimePartKind::hour, "hour", "hour"},
    {TimePartKind::minute, "minute", "minute"},
    {TimePartKind::minute_of_day, "minute_of_day", "minute of the day"},
}};

// Shifts 0 (the forming candle) and 1 both read the last closed candle.
std::int64_t graph_shift(std::int64_t shift) { return shift > 1 ? shift - 1 : 0; }

// These two already carry a note from build_price that the close is used, so read_on_candles
// leaves out the one on the forming candle.
bool is_live_price(PriceField field) { return field == PriceField::bid || field == PriceField::ask; }

// A series read on the candles of a timeframe: the note on the forming candle, the shift, and the
// way back to the run timeframe.
SeriesOutcome read_on_candles(GraphBuilder& builder, TranslatedPart part, std::int64_t shift,
                              const TimeframeArg& timeframe, bool live_price) {
  // Tests the shift as the code wrote it. After graph_shift, 0 and 1 would look the same and the
  // note could not tell them apart.
  if (shift == 0 && !live_price) part = add_difference_note(std::move(part), kFormingCandleNote);
  // Shifted before the way back, while the series still has one value per candle of its own
  // timeframe. Shift 3 on hourly candles then means 2 hours back. After the conversion it would
  // count candles of the run instead.
  VELMAR_TRY(part, shift_by_candles(builder, std::move(part), graph_shift(shift)));
  // The same comparison decides in timeframe_value whether a conversion is placed, so a series
  // gets a way back only if it was converted.
  if (timeframe_arg_eq(timeframe, builder.timeframe())) return part;
  VELMAR_TRY(part.node, builder.place_node("official.back_to_run_timeframe@1", {}, {{"series", part.node}}));
  part.label += " on " + timeframe_name(timeframe);
  return part;
}

SeriesOutcome price_series(GraphBuilder& builder, const S::Price& price) {
  VELMAR_TRY(TranslatedPart part, build_price(builder, price.field, price.timeframe));
  return read_on_candles(builder, std::move(part), price.shift, price.timeframe, is_live_price(price.field));
}

// The timeframe comes from the indicator call, as the line itself has only a buffer and a shift.
SeriesOutcome indicator_line(GraphBuilder& builder, const S::IndicatorBuffer& line) {
  VELMAR_TRY(TranslatedPart part, build_indicator(builder, *line.call, line.buffer));
  return read_on_candles(builder, std::move(part), line.shift, line.call->timeframe, false);
}

SeriesOutcome extreme(GraphBuilder& builder, const S::Extreme& e) {
  VELMAR_TRY(TranslatedPart part, build_price(builder, e.field, e.timeframe));
  // The window is taken on the candles of the series' own timeframe, and the finished extreme is
  // shifted afterwards. With a count of 20 and a shift of 1 it covers the last 20 closed candles
  // and needs no shift node.
  VELMAR_TRY(part.node, builder.place_node(e.highest ? "official.highest@1" : "official.lowest@1",
                                           {{"period", static_cast<double>(e.count)}}, {{"series", part.node}}));
  part.label =
      std::string(e.highest ? "highest " : "lowest ") + part.label + " of " + std::to_string(e.count) + " candles";
  return read_on_candles(builder, std::move(part), e.shift, e.timeframe, false);
}

// Works on the candles of the run, so it needs no way back from another timeframe and shifts the
// part directly.
SeriesOutcome clock_part(GraphBuilder& builder, const S::TimePart& time) {
  const auto* row = std::ranges::find(clock_parts, time.part, &ClockPart::part);
  if (row == clock_parts.end()) {
    return refused_series("The year",
                          "VELMAR reads the hour, the minute, the day and the month of each candle, not the year.");
  }
  VELMAR_TRY(const std::string source, build_timeframe_series(builder, builder.timeframe()));
  // The offset is 0 for both clocks. When the code reads the broker's time, the note added below
  // asks the user to set the offset on this node.
  VELMAR_TRY(std::string node,
             builder.place_node("official.candle_time@1", {{"part", std::string(row->param)}, {"utc_offset", 0.0}},
                                {{"series", source}}));
  TranslatedPart part = new_built_part(std::move(node), row->label);
  if (!time.utc) part = add_difference_note(std::move(part), kBrokerClockNote);
  return shift_by_candles(builder, std::move(part), graph_shift(time.shift));
}

// The result is a count with a scale of 1 and an offset of 0. It takes over the notes and the flag
// of the condition, so a difference inside the condition still reaches the user.
SeriesOutcome candles_since(GraphBuilder& builder, const S::CandlesSince& since) {
  VELMAR_TRY(const TranslatedPart cond, build_condition(builder, *since.cond));
  VELMAR_TRY(std::string node, builder.place_node("official.candles_since@1", {}, {{"condition", cond.node}}));
  TranslatedPart part{std::move(node), cond.notes, "candles since " + bracket_label(cond.label), 1.0, 0.0,
                      cond.different};
  part = add_difference_note(std::move(part), kKeptValueNote);
  return shift_by_candles(builder, std::move(part), graph_shift(since.shift));
}

// Builds the condition first and then the value, and passes on the first refusal. The notes of
// both are merged into the result.
SeriesOutcome value_when(GraphBuilder& builder, const S::ValueWhen& when) {
  VELMAR_TRY(const TranslatedPart cond, build_condition(builder, *when.cond));
  VELMAR_TRY(const Operand operand, series_of_value(builder, *when.value));
  // An operand that holds no part is a plain number. It has no node to wire into the series port,
  // so it is refused.
  const auto* value = std::get_if<TranslatedPart>(&operand);
  if (value == nullptr) return refused_series("A number kept between ticks", "It does not depend on candles.");
  VELMAR_TRY(std::string node,
             builder.place_node("official.value_when@1", {}, {{"condition", cond.node}, {"series", value->node}}));
  MergedNotes merged = merge_part_notes(*value, &cond);
  // The name kept by the code is preferred as label. Without one, or with an empty one, the label
  // is made from the value and the condition.
  std::string label = when.name && !when.name->empty()
                          ? *when.name
                          : bracket_label(value->label) + " when " + bracket_label(cond.label);
  TranslatedPart part{std::move(node), std::move(merged.notes), std::move(label), 1.0, 0.0, merged.different};
  part = add_difference_note(std::move(part), kKeptValueNote);
  return shift_by_candles(builder, std::move(part), graph_shift(when.shift));
}

// Expects a number from 0 to 99: 7 gives "07" and 30 gives "30".
std::string two_digits(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

SeriesOutcome session_extreme(GraphBuilder& builder, const S::SessionExtreme& session) {
  const bool highest_high = session.highest && session.field == PriceField::high;
  const bool lowest_low = !session.highest && session.field == PriceField::low;
  if (!highest_high && !lowest_low) {
    return refused_series("An extreme of a window of time other than its high or low",
                          "VELMAR's session nodes give the highest high and the lowest low of a window of time.");
  }
  std::int64_t length = 0;
  // The overflow test comes first, so the length is compared only when it is a true difference. It
  // has to be checked before the times are wrapped into one day, because a window over midnight
  // then ends at a smaller number than it starts. A length between 0 and a full day also keeps the
  // wrapped start and end apart.
  if (__builtin_sub_overflow(session.end, session.start, &length) || length <= 0 || length >= kSecondsPerDay ||
      session.start % 60 != 0 || session.end % 60 != 0) {
    return refused_series("A window of time VELMAR cannot build",
                          "VELMAR's sessions start and end on whole minutes and last less than a day.");
  }
  VELMAR_TRY(const std::string candles, build_candles_to_timeframe(builder, session.timeframe));
  // The remainder of a negative number is negative in C++, hence the added day and the second
  // remainder. A start of -3600 gives -3600, then 82800, which is 23:00. An end of 10800 stays
  // 03:00, so the label reads "23:00 to 03:00".
  const std::int64_t start = (session.start % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
  const std::int64_t end = (session.end % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
  const std::int64_t start_hour = start / 3600;
  // Read from left to right: 34200 leaves 1800 seconds after its full hours, which is minute 30 of
  // 09:30.
  const std::int64_t start_minute = start % 3600 / 60;
  const std::int64_t end_hour = end / 3600;
  const std::int64_t end_minute = end % 3600 / 60;
  VELMAR_TRY(std::string node,
             builder.place_node(session.highest ? "official.session_high@1" : "official.session_low@1",
                                {{"start_hour", static_cast<double>(start_hour)},
                                 {"start_minute", static_cast<double>(start_minute)},
                                 {"end_hour", static_cast<double>(end_hour)},
                                 {"end_minute", static_cast<double>(end_minute)},
                                 {"utc_offset", 0.0}},
                                {{"candles", candles}}));
  std::string label = std::string(session.highest ? "session high " : "session low ") + two_digits(start_hour) + ":" +
                      two_digits(start_minute) + " to " + two_digits(end_hour) + ":" + two_digits(end_minute);
  TranslatedPart part = add_difference_note(new_built_part(std::move(node), label), kSessionNote);
  if (!session.utc) part = add_difference_note(std::move(part), kBrokerClockNote);
  return read_on_candles(builder, std::move(part), session.shift, session.timeframe, false);
}

}  // namespace

// There is one lambda per kind and no catch-all, so a kind added to the variant stops the build
// here until it is handled. Kept variables and the count of entries are refused without touching
// the builder.
SeriesOutcome series_of_kind(GraphBuilder& builder, const SymbolicSeries& series) {
  return std::visit(
      internal::Overloaded{
          [&](const S::Price& price) { return price_series(builder, price); },
          [&](const S::IndicatorBuffer& line) { return indicator_line(builder, line); },
          [&](const S::Extreme& e) { return extreme(builder, e); },
          [&](const S::TimePart& time) { return clock_part(builder, time); },
          [&](const S::CandlesSince& since) { return candles_since(builder, since); },
          [&](const S::ValueWhen& when) { return value_when(builder, when); },
          [&](const S::KeptVariable&) {
            return refused_series("A value kept between ticks",
                                  "VELMAR could not tell how this value changes from one candle to the next.");
          },
          [&](const S::SessionExtreme& session) { return session_extreme(builder, session); },
          [&](const S::EntriesToday&) {
            return refused_series("Entries of the day",
                                  "VELMAR reads this count as the entries per day limit of the Long entry node, not "
                                  "as a node.");
          },
      },
      series.variant());
}

}  // namespace velmar::mql5
