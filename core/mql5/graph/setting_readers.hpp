#pragma once
// Steps the indicator and price builders share: reading a setting of an indicator call as a
// number or as MetaTrader's whole number, a candle field and a simple average as nodes, and the
// refusals of indicators and indicator lines without a node.
//   StepOutcome<double> period = whole_setting(call, "iRSI", notes, 0, "period");  // 14.7 reads 14
//   StepOutcome<std::string> sma = build_sma(builder, 20, close_node);
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mql5/graph/graph_builder.hpp"
#include "mql5/value/findings.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// The argument at `position` when it is a number, or true or false as 1 or 0. Inputs are numbers
// here: the run keeps every input at its default.
[[nodiscard]] StepOutcome<double> number_setting(const std::vector<SymbolicValue>& arguments, std::string_view function,
                                                 std::size_t position);

// The setting cut towards zero, as MetaTrader reads it; a number that had a fraction appends a
// note saying so to `notes` (without the duplicate check: the caller adds it to its part).
[[nodiscard]] StepOutcome<double> whole_setting(const IndicatorCall& call, std::string_view function,
                                                std::vector<std::string>& notes, std::size_t position,
                                                std::string_view setting);

// The candle field node ("open", "high", "hl2", ...) on the candles of the timeframe.
[[nodiscard]] SeriesOutcome build_candle_field(GraphBuilder& builder, const TimeframeArg& timeframe,
                                               std::string_view field, std::string_view label);

// The simple average node over the series node.
[[nodiscard]] StepOutcome<std::string> build_sma(GraphBuilder& builder, double period, const std::string& series);

[[nodiscard]] FindingText no_node_refusal(std::string_view name);
[[nodiscard]] FindingText buffer_refusal(std::int64_t buffer, std::string_view name);

}  // namespace velmar::mql5
