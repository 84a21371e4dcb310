#pragma once
// Point-by-point arithmetic over aligned series: add, subtract, multiply and divide two series,
// multiply by or add a number, and the absolute value. A division by ±0 is unknown.
//   VELMAR_TRY(NodeValue ratio, execute_arithmetic(ArithmeticOp::divide, inputs, {}));
#include "composition/definition.hpp"
#include "composition/node_value.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// Inputs "left" and "right" (two-input operations) or "series"; params "factor" or "amount".
[[nodiscard]] Result<NodeValue> execute_arithmetic(ArithmeticOp op, const NodeInputs& inputs,
                                                   const ParamValues& params);

}  // namespace velmar::composition
