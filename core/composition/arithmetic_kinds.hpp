#pragma once
// The seven arithmetic node kinds and the unit algebra of their results.
//   arithmetic_unit(ArithmeticOp::multiply, Unit::price("USD"), Unit::quantity());   // price USD
//   arithmetic_unit(ArithmeticOp::divide, Unit::price("USD"), Unit::price("USD"));   // ratio
#include <vector>

#include "composition/definition.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// add, subtract, multiply, divide, multiply_by, add_number, absolute, built anew on each call.
[[nodiscard]] std::vector<Definition> arithmetic_definitions();

// The unit of `op` over the two input units (the right one is ignored by the unary operations);
// combinations without a meaningful unit fail with "unit".
[[nodiscard]] Result<Unit> arithmetic_unit(ArithmeticOp op, const Unit& left, const Unit& right);

}  // namespace velmar::composition
