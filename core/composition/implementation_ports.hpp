#pragma once
// The ports each primitive operation computes over: input (id, shape) pairs and the output shape.
//   implementation_ports(Primitive(Operation::window)).output;   // Shape::windows
#include <span>
#include <string_view>

#include "composition/primitive.hpp"
#include "composition/unit.hpp"

namespace velmar::composition {

struct ImplementationPort {
  std::string_view id;
  Shape shape;
};

struct ImplementationPorts {
  std::span<const ImplementationPort> inputs;
  Shape output;
};

[[nodiscard]] ImplementationPorts implementation_ports(const Primitive& primitive);

}  // namespace velmar::composition
