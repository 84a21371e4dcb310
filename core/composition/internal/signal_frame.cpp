/*
 * Starts from what primitive_definition builds for a series output, then overwrites the fields
 * that conditions share, so a caller supplies just its own ports, body and texts.
 */
#include "composition/internal/signal_frame.hpp"

#include "composition/definition_builders.hpp"

namespace velmar::composition::internal {

Definition signal_definition(std::string kind, std::string label, std::vector<PortContract> inputs, Body body,
                             std::string formula, std::string warmup, std::string example) {
  Definition d = primitive_definition(std::move(kind), std::move(label), std::move(inputs), Shape::series,
                                      std::move(body), std::move(formula), std::move(example));
  d.category = "logic";
  d.output.unit = UnitRule::exact(Unit::signal());
  d.preview = PreviewSpec{"series", std::pair{0.0, 1.0}};
  // Assigned separately because the primitive_definition call above takes the formula and the
  // example but no warmup text.
  d.docs.warmup = std::move(warmup);
  d.docs.missing =
      "If any input observation is unknown, the result is unknown (null), never false. Unknown conditions never open "
      "or close a simulated position.";
  return d;
}

}  // namespace velmar::composition::internal
