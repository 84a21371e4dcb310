/*
 * Reads settings out of an indicator call and places the small nodes that several builders need.
 * The steps that can fail return a value or a refusal, and VELMAR_TRY passes a refusal on at once,
 * so a step places its node only when what it reads from exists.
 */
#include "mql5/graph/setting_readers.hpp"

#include <cmath>

#include "mql5/graph/number_texts.hpp"
#include "mql5/graph/prices.hpp"
#include "mql5/value/internal/value_helpers.hpp"

namespace velmar::mql5 {

StepOutcome<double> number_setting(const std::vector<SymbolicValue>& arguments, std::string_view function,
                                   std::size_t position) {
  // A missing argument gets the same refusal as one that is not a plain number.
  if (position < arguments.size()) {
    if (const std::optional<double> number = internal::plain_number(arguments[position])) return *number;
  }
  return refused(
      "Settings decided at run time",
      std::string(function) + " takes a setting that is not a constant or an input, so VELMAR cannot copy it.");
}

StepOutcome<double> whole_setting(const IndicatorCall& call, std::string_view function, std::vector<std::string>& notes,
                                  std::size_t position, std::string_view setting) {
  VELMAR_TRY(const double given, number_setting(call.arguments, function, position));
  // Cut towards zero, so -2.5 gives -2 where rounding down would give -3; 14 stays 14 and adds no
  // note.
  const double whole = std::trunc(given);
  if (whole != given) {
    notes.push_back(format_number(given) + " was given as the " + std::string(setting) +
                    ", where MetaTrader expects a whole number, so it reads " + format_number(whole) + ".");
  }
  return whole;
}

SeriesOutcome build_candle_field(GraphBuilder& builder, const TimeframeArg& timeframe, std::string_view field,
                                 std::string_view label) {
  // The candles come first: their node id is the input of the field node.
  VELMAR_TRY(const std::string candles, build_candles_to_timeframe(builder, timeframe));
  VELMAR_TRY(std::string node,
             builder.place_node("official.candle_field@1", {{"field", std::string(field)}}, {{"candles", candles}}));
  return new_built_part(std::move(node), label);
}

StepOutcome<std::string> build_sma(GraphBuilder& builder, double period, const std::string& series) {
  // The period is not checked here; place_node refuses one the node cannot take, such as 0.
  return builder.place_node("official.sma@1", {{"period", period}}, {{"series", series}});
}

FindingText no_node_refusal(std::string_view name) {
  return finding_new(std::string(name) + " has no node in VELMAR", "VELMAR has no " + std::string(name) + " node yet.");
}

FindingText buffer_refusal(std::int64_t buffer, std::string_view name) {
  return finding_new("An indicator line VELMAR does not read",
                     "Buffer " + std::to_string(buffer) + " of " + std::string(name) + " has no equivalent.");
}

}  // namespace velmar::mql5
