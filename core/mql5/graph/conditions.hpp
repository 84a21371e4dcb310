#pragma once
// The conditions of the code as signal nodes: comparisons, their And and Or, and crossings.
//   SeriesOutcome entry = build_condition(builder, buy.condition);  // a signal part, or why not
#include "mql5/graph/graph_builder.hpp"
#include "mql5/value/findings.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// One node whose output is 1 where the condition holds and 0 elsewhere.
[[nodiscard]] SeriesOutcome build_condition(GraphBuilder& builder, const SymbolicCond& cond);

}  // namespace velmar::mql5
