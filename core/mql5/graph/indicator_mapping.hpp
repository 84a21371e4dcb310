#pragma once
// MetaTrader's indicator functions as strategy-graph nodes: one line (buffer) of one call.
//   SeriesOutcome rsi = build_indicator(builder, call, 0);  // the part of the RSI node, or why not
#include <cstdint>

#include "mql5/graph/graph_builder.hpp"
#include "mql5/value/findings.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// The nodes of line `buffer` of the call, on the call's own timeframe.
[[nodiscard]] SeriesOutcome build_indicator(GraphBuilder& builder, const IndicatorCall& call, std::int64_t buffer);

}  // namespace velmar::mql5
