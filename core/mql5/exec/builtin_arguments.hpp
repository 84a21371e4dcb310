#pragma once
// Small readings of evaluated arguments that the built-ins share.
//   SymbolicValue period = arg_value(args, 2);  // Unset when the call has fewer
//   SymbolicValue magnitude = unary_math("abs", args);
#include <string_view>
#include <vector>

#include "mql5/value/market_args.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// A copy of argument i, or Unset when there are fewer.
[[nodiscard]] SymbolicValue arg_value(const std::vector<SymbolicValue>& args, std::size_t i);

// A one-argument math function of the first argument.
[[nodiscard]] SymbolicValue unary_math(std::string_view op, const std::vector<SymbolicValue>& args);

// A number below 0 or WHOLE_ARRAY: a count that means "to the end".
[[nodiscard]] bool is_negative_or_whole_array(const SymbolicValue& value);

// At least one reason, and every one of the open-positions kind.
[[nodiscard]] bool all_reasons_open_positions(const UnknownReasons& reasons);

// The ask (or bid) of the symbol on the chart's timeframe, now.
[[nodiscard]] SymbolicValue ask_of_symbol(const SymbolArg& symbol);
[[nodiscard]] SymbolicValue bid_of_symbol(const SymbolArg& symbol);

}  // namespace velmar::mql5
