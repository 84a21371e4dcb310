#pragma once
// The candle-based series of the run as graph nodes: prices, indicator lines, extremes over
// candles, parts of the candle's time, candles since and values when a condition held, and the
// high or low of a window of time of day. The graph decides on closed candles, so a series read
// at shift s is read s - 1 candles back (the forming candle as the last closed one).
//   SeriesOutcome close = series_of_kind(builder, S::Price{chart, chart_symbol, 1, PriceField::close});
//   close->label;  // "close"
#include "mql5/graph/graph_builder.hpp"
#include "mql5/value/findings.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// The part of the series' node; its scale and offset are those of the part it was built from,
// for the caller to apply.
[[nodiscard]] SeriesOutcome series_of_kind(GraphBuilder& builder, const SymbolicSeries& series);

}  // namespace velmar::mql5
