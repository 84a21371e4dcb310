/*
 * Supplies the defaults that the kind tables start from. Callers build ports and a body, pass them
 * to primitive_definition, and then overwrite fields such as the category, unit or params on the
 * returned value.
 */
#include "composition/definition_builders.hpp"

namespace velmar::composition {

Definition primitive_definition(std::string id, std::string label, std::vector<PortContract> inputs, Shape output_shape,
                                Body body, std::string summary, std::string example) {
  Definition d;
  // Other shapes, such as windows, get no preview.
  if (output_shape == Shape::series) d.preview = PreviewSpec{"series", std::nullopt};
  d.kind = std::move(id);
  d.label = std::move(label);
  d.category = "operation";
  // The summary is copied here because it also serves as the formula; it is moved from only
  // further down, and swapping the two would leave one of them without its text.
  d.docs = Documentation{
      summary,
      "Full trailing windows only. Warmup is explicit in results.",
      "Null observations propagate through every affected window. NaN/infinity and overflow are errors. No future "
      "observation is consumed.",
      std::move(example),
  };
  d.summary = std::move(summary);
  d.inputs = std::move(inputs);
  // Shares "U" and "A" with inputs made by variable_port, so by default the output follows their
  // unit and alignment.
  d.output = variable_port("value", output_shape);
  d.body = std::move(body);
  return d;
}

PortContract variable_port(std::string id, Shape shape) {
  // The three flags are positional: nullable, finite, optional.
  return PortContract{std::move(id), shape, UnitRule::variable("U"), "A", true, true, false};
}

Step composite_step(std::string id, std::string definition, std::vector<std::pair<std::string, Source>> inputs,
                    std::vector<std::pair<std::string, Binding>> params) {
  Step step{std::move(id), std::move(definition), {}, {}};
  // The maps are keyed by port id, so the order of distinct pairs does not affect the step. The
  // vectors are taken by value, which allows moving out of them.
  for (auto& [port, source] : inputs) step.inputs.insert_or_assign(std::move(port), std::move(source));
  for (auto& [param, binding] : params) step.params.insert_or_assign(std::move(param), std::move(binding));
  return step;
}

ParamSpec level_param_spec() { return ParamSpec{"level", "Level", NumberParam{0, -1'000'000, 1'000'000, 0.000001}}; }

ParamSpec period_param_spec() { return ParamSpec{"period", "Period", NumberParam{3, 1, 100'000, 1}}; }

// The first option can have a label that differs from its value; the texts serve as both.
std::vector<ChoiceOption> choices_with_first(std::optional<ChoiceOption> first, const std::vector<std::string>& texts) {
  std::vector<ChoiceOption> options;
  if (first) options.push_back(std::move(*first));
  for (const auto& text : texts) options.push_back({text, text});
  return options;
}

std::vector<ChoiceOption> same_label_choices(const std::vector<std::string>& texts) {
  return choices_with_first(std::nullopt, texts);
}

}  // namespace velmar::composition
