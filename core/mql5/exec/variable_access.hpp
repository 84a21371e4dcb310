#pragma once
// Variables as places: which place an expression names, reading and writing a place with its
// fields and elements, and the element of a candle series at a run-time index.
//   std::optional<Place> p = resolve_place(executor, target);  // rates[i] names "rates[]"
//   write_place(executor, *p, value);                           // rates[].x and the like go first
//   SymbolicValue v = read_place(executor, *p);
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "mql5/byte_span.hpp"
#include "mql5/exec/exec_state.hpp"
#include "mql5/exec/place.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/market_args.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

// The place a Name, Member or Index names (a Cast is looked through); none for anything else.
// The index of an Index is not evaluated.
[[nodiscard]] std::optional<Place> resolve_place(const Mql5Executor& executor, const Mql5Expr& expr);

// The value of the place, a choice simplified under the path conditions of every frame.
[[nodiscard]] SymbolicValue read_place(const Mql5Executor& executor, const Place& place);

// Stores the value; the fields and elements of the place are dropped first.
void write_place(Mql5Executor& executor, const Place& place, SymbolicValue value);

// The field "name.field" of the place.
[[nodiscard]] SymbolicValue field_value(const Mql5Executor& executor, const Place& place, std::string_view field);
// The field of the place of the first argument, with that argument's span; none without one.
[[nodiscard]] std::optional<std::pair<SymbolicValue, ByteSpan>> field_value_at(const Mql5Executor& executor,
                                                                              const std::vector<Mql5Expr>& args,
                                                                              std::string_view field);

[[nodiscard]] std::optional<Receiver> receiver_of_frame(const Frame& frame);

// The candle `index` back of a price field, or the extreme a matching iHighest/iLowest
// position picks out.
[[nodiscard]] SymbolicValue series_element(PriceField field, const TimeframeArg& timeframe, const SymbolicValue& index,
                                           const SymbolArg& symbol);

// The And of the path conditions of every frame, outermost first.
[[nodiscard]] SymbolicCond path_condition(const ExecState& state);

}  // namespace velmar::mql5
