#pragma once
// The builders every node-kind table shares: the generic port, primitive definitions with the
// default documentation, composite steps and the common parameters.
//   Definition d = primitive_definition("official.abs@1", "Absolute value",
//                                       {variable_port("series", Shape::series)}, Shape::series,
//                                       Body{Primitive(Operation::abs)}, "|x|", "-2 -> 2");
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition {

// Category "operation", output port "value", no params, default docs, a series preview for
// a series output.
[[nodiscard]] Definition primitive_definition(std::string id, std::string label, std::vector<PortContract> inputs,
                                              Shape output_shape, Body body, std::string summary, std::string example);

// Unit variable "U", alignment "A", nullable, finite, required.
[[nodiscard]] PortContract variable_port(std::string id, Shape shape);

// A later pair with an id already present replaces the earlier one.
[[nodiscard]] Step composite_step(std::string id, std::string definition,
                                  std::vector<std::pair<std::string, Source>> inputs,
                                  std::vector<std::pair<std::string, Binding>> params);

// `level`: 0 in -1,000,000..1,000,000, step 0.000001.
[[nodiscard]] ParamSpec level_param_spec();
// `period`: 3 in 1..100,000, step 1.
[[nodiscard]] ParamSpec period_param_spec();

// The first option when given, then (text, text) per text.
[[nodiscard]] std::vector<ChoiceOption> choices_with_first(std::optional<ChoiceOption> first,
                                                           const std::vector<std::string>& texts);
[[nodiscard]] std::vector<ChoiceOption> same_label_choices(const std::vector<std::string>& texts);

}  // namespace velmar::composition
