/*
 * Builds the base catalog as JSON: a version, one category and one placeholder node with an input,
 * an output and two params. node_catalog extends this object and replaces its category list.
 */
#include "editor/prototype_node.hpp"

#include <cstdint>

#include "composition/definition.hpp"

namespace velmar::editor {
namespace {

using composition::ChoiceParam;
using composition::NumberParam;
using composition::ParamSpec;

nlohmann::json prototype_port(const char* id, const char* label) {
  return {{"id", id}, {"label", label}, {"type", "series"}};
}

nlohmann::json prototype_entry() {
  // Going through ParamSpec and to_value gives these params the same JSON form as those of
  // registry definitions.
  const ParamSpec value{"value", "Value", NumberParam{.default_value = 1, .min = 0, .max = 100, .step = 1}};
  const ParamSpec mode{"mode", "Mode", ChoiceParam{"standard", {{"standard", "Standard"}, {"manual", "Manual"}}}};
  return {{"kind", "prototype.basic@1"},
          {"label", "Prototype"},
          {"category", "data"},
          {"description", "A placeholder node for trying the editor and inspector. It does not execute."},
          {"inputs", nlohmann::json::array({prototype_port("input", "Input")})},
          {"outputs", nlohmann::json::array({prototype_port("output", "Output")})},
          {"params", nlohmann::json::array({value.to_value(), mode.to_value()})}};
}

}  // namespace

nlohmann::json prototype_node_definition() {
  // The explicit unsigned type is kept in the JSON value, and the catalog test checks for it.
  return {{"version", std::uint32_t{1}},
          {"categories", nlohmann::json::array({{{"id", "data"}, {"label", "Prototype"}}})},
          {"nodes", nlohmann::json::array({prototype_entry()})}};
}

}  // namespace velmar::editor
