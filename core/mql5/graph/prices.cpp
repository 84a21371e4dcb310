/*
 * Turns a price, a timeframe or a shift that the code asks for into nodes of the graph. A series
 * starts from a source node on the run timeframe and gets a conversion node behind it when
 * timeframe_value gives the text of a second timeframe. build_price picks the source by field, and
 * applied_price_arg leads to it from a price constant, or to another indicator from a handle. The
 * two shift functions then put one shift node behind a finished part. The builder is the state
 * they share, and a refusal at one step ends the chain and is passed up.
 */
#include "mql5/graph/prices.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "mql5/graph/arithmetic.hpp"
#include "mql5/graph/indicator_mapping.hpp"
#include "mql5/graph/number_texts.hpp"
#include "mql5/graph/setting_readers.hpp"

namespace velmar::mql5 {
namespace {

struct SecondTimeframe {
  std::int32_t minutes;
  std::string_view text;
};
// The refusal text in timeframe_value spells out these same six, so a new row needs that text
// changed with it.
constexpr std::array<SecondTimeframe, 6> second_timeframes = {
    {{5, "5m"}, {15, "15m"}, {30, "30m"}, {60, "1h"}, {240, "4h"}, {1440, "1d"}}};

// The prices read as one field of the candles.
struct CandlePrice {
  PriceField field;
  std::string_view candle_field;
  std::string_view label;
};
// A field listed here leaves build_price before its switch. The others need different nodes, a
// note or a refusal, so they have no row.
constexpr std::array<CandlePrice, 5> candle_prices = {{
    {PriceField::open, "open", "open"},
    {PriceField::high, "high", "high"},
    {PriceField::low, "low", "low"},
    {PriceField::median, "hl2", "median price"},
    {PriceField::typical, "hlc3", "typical price"},
}};

struct PriceConstant {
  std::string_view name;
  PriceField field;
};
// PRICE_WEIGHTED has a row although build_price refuses it. Without the row the user would read
// that it is not a price constant at all.
constexpr std::array<PriceConstant, 7> price_constants = {{
    {"PRICE_OPEN", PriceField::open},
    {"PRICE_HIGH", PriceField::high},
    {"PRICE_LOW", PriceField::low},
    {"PRICE_CLOSE", PriceField::close},
    {"PRICE_MEDIAN", PriceField::median},
    {"PRICE_TYPICAL", PriceField::typical},
    {"PRICE_WEIGHTED", PriceField::weighted},
}};

constexpr std::string_view kBidAskNote = "The code reads the live bid or ask. VELMAR uses the close of the candle.";

// The source kind, then its conversion to a second timeframe when one is needed.
StepOutcome<std::string> source_at(GraphBuilder& builder, const TimeframeArg& timeframe, std::string_view source,
                                   std::string_view conversion, std::string_view port) {
  // Resolved before the first node is placed, so a refused timeframe leaves no stray source in the
  // graph.
  VELMAR_TRY(const std::optional<std::string> text, timeframe_value(builder, timeframe));
  // The source stays on the run timeframe even when a second one is asked for. For 60 minutes on a
  // chart run, the source is placed with "run" and then wired into a conversion node with "1h".
  VELMAR_TRY(std::string node, builder.place_node(source, {{"timeframe", "run"}}, {}));
  if (!text) return node;
  return builder.place_node(conversion, {{"timeframe", *text}}, {{std::string(port), node}});
}

// Swaps only the node and the label, so the scale, the notes and the different flag of the part
// pass through. The old node becomes the input of the new one.
SeriesOutcome shifted(GraphBuilder& builder, TranslatedPart part, double period, std::string label) {
  VELMAR_TRY(part.node, builder.place_node("official.shift@1", {{"period", period}}, {{"series", part.node}}));
  part.label = std::move(label);
  return part;
}

}  // namespace

StepOutcome<std::optional<std::string>> timeframe_value(const GraphBuilder& builder, const TimeframeArg& timeframe) {
  // Compared before the table is searched, so a run on a timeframe without a row still reads its
  // own candles.
  if (timeframe_arg_eq(timeframe, builder.timeframe())) return std::nullopt;
  if (timeframe.kind() == TimeframeArg::Kind::minutes) {
    const auto* second = std::ranges::find(second_timeframes, timeframe.minutes(), &SecondTimeframe::minutes);
    if (second != second_timeframes.end()) return std::string(second->text);
  }
  return refused("A second timeframe VELMAR cannot bring in",
                 "The code also reads " + timeframe_name(timeframe) +
                     ". Next to the run timeframe VELMAR can build 5m, 15m, 30m, 1h, 4h and 1d candles.");
}

StepOutcome<std::string> build_timeframe_series(GraphBuilder& builder, const TimeframeArg& timeframe) {
  return source_at(builder, timeframe, "official.price_series@1", "official.to_timeframe@1", "series");
}

StepOutcome<std::string> build_candles_to_timeframe(GraphBuilder& builder, const TimeframeArg& timeframe) {
  return source_at(builder, timeframe, "official.candles@1", "official.candles_to_timeframe@1", "candles");
}

SeriesOutcome build_price(GraphBuilder& builder, PriceField field, const TimeframeArg& timeframe) {
  const auto* candle_price = std::ranges::find(candle_prices, field, &CandlePrice::field);
  if (candle_price != candle_prices.end()) {
    return build_candle_field(builder, timeframe, candle_price->candle_field, candle_price->label);
  }
  switch (field) {
    case PriceField::volume: {
      VELMAR_TRY(const std::string candles, build_candles_to_timeframe(builder, timeframe));
      VELMAR_TRY(std::string node, builder.place_node("official.volume@1", {}, {{"candles", candles}}));
      return add_difference_note(new_built_part(std::move(node), "volume"), kTickVolumeNote);
    }
    case PriceField::weighted:
      return refused_series("The weighted close price",
                            "VELMAR has close, open, high, low, median and typical prices.");
    // Both sides of the quote share the node of the closes. The label "price" and the note tell
    // the user that it is not the quote itself.
    case PriceField::bid:
    case PriceField::ask: {
      VELMAR_TRY(std::string node, build_timeframe_series(builder, timeframe));
      return add_difference_note(new_built_part(std::move(node), "price"), kBidAskNote);
    }
    // Reached by close. A new PriceField with neither a row in candle_prices nor a case here would
    // also land here and be read as the close.
    default: {
      VELMAR_TRY(std::string node, build_timeframe_series(builder, timeframe));
      return new_built_part(std::move(node), "close");
    }
  }
}

SeriesOutcome applied_price_arg(GraphBuilder& builder, const SymbolicValue& argument, const TimeframeArg& timeframe) {
  if (const auto* constant = argument.as<SymbolicValue::NamedConstant>()) {
    const auto* known = std::ranges::find(price_constants, std::string_view(*constant->name), &PriceConstant::name);
    if (known == price_constants.end()) {
      return refused_series("An applied price VELMAR does not know",
                            *constant->name + " is not one of MetaTrader's price constants.");
    }
    return build_price(builder, known->field, timeframe);
  }
  // The inner indicator is built from its own call, so the timeframe argument plays no part here.
  // Buffer 0 is the line read, and its scale and offset are applied before the outer indicator
  // takes it as input.
  if (const auto* handle = argument.as<SymbolicValue::IndicatorHandle>()) {
    VELMAR_TRY(TranslatedPart inner, build_indicator(builder, *handle->call, 0));
    return apply_scale_offset(builder, std::move(inner));
  }
  return refused_series("An applied price chosen at run time", "VELMAR needs to know which price the indicator uses.");
}

SeriesOutcome build_shift(GraphBuilder& builder, TranslatedPart part, double shift) {
  if (shift == 0.0) return part;
  if (shift < 0.0) {
    return refused_series("An indicator shifted into the future",
                          "A negative shift shows values that are not known yet at each candle.");
  }
  // Built while the part still has its label, since the next line moves the part away.
  std::string label = part.label + " shifted " + format_number(shift);
  return shifted(builder, std::move(part), shift, std::move(label));
}

// Has no check for a negative count, unlike build_shift. Zero returns the part untouched, so no
// shift node is placed for it.
SeriesOutcome shift_by_candles(GraphBuilder& builder, TranslatedPart part, std::int64_t candles) {
  if (candles == 0) return part;
  std::string label =
      part.label + ", " + std::to_string(candles) + (candles == 1 ? " candle earlier" : " candles earlier");
  return shifted(builder, std::move(part), static_cast<double>(candles), std::move(label));
}

}  // namespace velmar::mql5
