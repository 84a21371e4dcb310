#pragma once
// One primitive operation on the evaluated inputs of a node and its resolved params: the base
// operations here, every other family through its own evaluator.
//   VELMAR_TRY(NodeValue v, execute_primitive(Primitive(Operation::wilder_mean), inputs, params));
#include "composition/definition.hpp"
#include "composition/node_value.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

[[nodiscard]] Result<NodeValue> execute_primitive(const Primitive& primitive, const NodeInputs& inputs,
                                                  const ParamValues& params);

}  // namespace velmar::composition
