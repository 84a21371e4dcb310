#pragma once
// Values of the code as graph operands: numbers known when translating, or series carried by a
// node, with calculations between them as the arithmetic node kinds or folded away; and the
// check of stop and target levels.
//   OperandOutcome gap = series_of_value(builder, binary_value("-", high, low));  // a subtract node
//   SeriesOutcome doubled = build_multiply_by(builder, part, 2.0);                // "(high - low) * 2"
//   SeriesOutcome stop = build_level(builder, trade.stop);                        // a price, or why not
#include <string_view>
#include <variant>

#include "mql5/graph/graph_builder.hpp"
#include "mql5/value/findings.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// A number known when translating, or a value carried by a node.
using Operand = std::variant<double, TranslatedPart>;
using OperandOutcome = StepOutcome<Operand>;

// A number (true and false as 1 and 0), a series with its scale and offset applied, or a
// calculation of those.
[[nodiscard]] OperandOutcome series_of_value(GraphBuilder& builder, const SymbolicValue& value);

// The calculation named as the run records it ("+", "-", "*", "/", "abs", ...) of two operands.
[[nodiscard]] OperandOutcome build_calculation(GraphBuilder& builder, std::string_view name, Operand left,
                                               Operand right);

// The part times `factor`, rounded to 6 decimals; a factor of 1 changes nothing.
[[nodiscard]] SeriesOutcome build_multiply_by(GraphBuilder& builder, TranslatedPart part, double factor);
// The part plus `amount`, rounded to 6 decimals; an amount of 0 changes nothing.
[[nodiscard]] SeriesOutcome build_add_number(GraphBuilder& builder, TranslatedPart part, double amount);

// The part's scale and offset turned into nodes: the answer has scale 1 and offset 0.
[[nodiscard]] SeriesOutcome apply_scale_offset(GraphBuilder& builder, TranslatedPart part);

// A stop or target level: a series whose unit is a price.
[[nodiscard]] SeriesOutcome build_level(GraphBuilder& builder, const SymbolicValue& value);

}  // namespace velmar::mql5
