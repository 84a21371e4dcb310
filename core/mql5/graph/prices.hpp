#pragma once
// The market data every series starts from, as graph nodes: closes, candles and candle fields on
// the run timeframe or brought to a second one, the applied price of an indicator, and series
// moved back by a number of candles.
//   StepOutcome<std::string> h1 = build_timeframe_series(builder, TimeframeArg::of_minutes(60));
//   SeriesOutcome median = build_price(builder, PriceField::median, TimeframeArg::chart());
//   SeriesOutcome before = shift_by_candles(builder, *std::move(median), 1);  // "median price, 1 candle earlier"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mql5/graph/graph_builder.hpp"
#include "mql5/value/findings.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// The note of every volume the code reads.
inline constexpr std::string_view kTickVolumeNote =
    "MetaTrader counts ticks as volume unless told otherwise. VELMAR uses the volume in your data.";

// None when the timeframe is the run's own, else the `timeframe` param of the conversion nodes
// ("5m" to "1d"); another timeframe is refused.
[[nodiscard]] StepOutcome<std::optional<std::string>> timeframe_value(const GraphBuilder& builder,
                                                                      const TimeframeArg& timeframe);

// The node of the closes at the timeframe.
[[nodiscard]] StepOutcome<std::string> build_timeframe_series(GraphBuilder& builder, const TimeframeArg& timeframe);
// The node of the candles at the timeframe.
[[nodiscard]] StepOutcome<std::string> build_candles_to_timeframe(GraphBuilder& builder, const TimeframeArg& timeframe);

// The price of this field at the timeframe, labelled and noted where VELMAR reads another price.
[[nodiscard]] SeriesOutcome build_price(GraphBuilder& builder, PriceField field, const TimeframeArg& timeframe);

// The price an indicator is applied to: a price constant, or another indicator's handle.
[[nodiscard]] SeriesOutcome applied_price_arg(GraphBuilder& builder, const SymbolicValue& argument,
                                              const TimeframeArg& timeframe);

// The part moved by the shift argument of an indicator; a negative shift is refused.
[[nodiscard]] SeriesOutcome build_shift(GraphBuilder& builder, TranslatedPart part, double shift);

// The part as the code reads it `candles` candles back.
[[nodiscard]] SeriesOutcome shift_by_candles(GraphBuilder& builder, TranslatedPart part, std::int64_t candles);

}  // namespace velmar::mql5
