#pragma once
// The conditions of the code as signal nodes: comparisons against a level or another series,
// equalities of clock parts, their And and Or, and crossings found among the members of an And.
//   SeriesOutcome entry = build_condition(builder, buy.condition);  // a signal part, or why not
//   build_comparison(builder, ComparisonOp::gt, close, num(1.1), id)->label;  // "close > 1.1"
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "mql5/graph/arithmetic.hpp"
#include "mql5/graph/comparability.hpp"
#include "mql5/graph/graph_builder.hpp"
#include "mql5/value/findings.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// One node whose output is 1 where the condition holds and 0 elsewhere.
[[nodiscard]] SeriesOutcome build_condition(GraphBuilder& builder, const SymbolicCond& cond);

// left `op` right; `id` is the comparison's id in the run (the start of its span), under which
// the run may have named it.
[[nodiscard]] SeriesOutcome build_comparison(GraphBuilder& builder, ComparisonOp op, const SymbolicValue& left,
                                             const SymbolicValue& right, std::int64_t id);

// Two operands compared with "<", "<=", ">" or ">="; two numbers are refused.
[[nodiscard]] SeriesOutcome build_constant_comparison(GraphBuilder& builder, ComparisonOp op, const Operand& left,
                                                      const Operand& right);

// The part compared with a fixed level, rounded to 6 decimals in the node.
[[nodiscard]] SeriesOutcome build_compare_level(GraphBuilder& builder, ComparisonOp op, double level,
                                                const TranslatedPart& part);

// How one side reads in a label: a number's text or the label of the series it builds.
[[nodiscard]] StepOutcome<std::string> operand_text(GraphBuilder& builder, const SymbolicValue& value);

// The parts chained left to right under `kind` ("official.and@1" or "official.or@1"); none for
// an empty list.
[[nodiscard]] StepOutcome<std::optional<TranslatedPart>> join_parts(GraphBuilder& builder, std::string_view kind,
                                                                    const std::vector<TranslatedPart>& parts);

// A plan with the scale and offset of its series moved onto the level.
struct ScaledComparison {
  TranslatedPart first;
  std::optional<TranslatedPart> second;
  double level = 0.0;
  ComparisonOp op = ComparisonOp::gt;
};
[[nodiscard]] StepOutcome<ScaledComparison> build_arithmetic_check(GraphBuilder& builder, const ComparisonPlan& plan);

// The crossing node of the plan in the direction; a crossing that is not exact carries a note.
[[nodiscard]] SeriesOutcome build_crossing(GraphBuilder& builder, const ComparisonPlan& plan, Crossing direction,
                                           bool exact);

}  // namespace velmar::mql5
