/*
 * Assembles indicator definitions and the steps their composite bodies are made of. Both
 * definition builders start from `primitive_definition` and then overwrite the fields that differ,
 * so the assignments have to follow that call. The step helpers are thin layers over
 * `composite_step` that fix the port names, and the ones for averages, windows, lags and scaling
 * also fix the kind and go through `series_step`.
 */
#include "composition/indicator_frame.hpp"

#include "composition/definition_builders.hpp"

namespace velmar::composition {

// Takes the spec by value and moves its parts out, so a caller can pass a temporary without
// copying the body or texts.
Definition indicator_definition(IndicatorSpec spec) {
  Definition d =
      primitive_definition(std::move(spec.kind), std::move(spec.label), {variable_port("series", Shape::series)},
                           Shape::series, std::move(spec.body), std::move(spec.summary), std::move(spec.example));
  d.category = "indicator";
  d.group = std::move(spec.group);
  d.params = std::move(spec.params);
  // Without the flag, the unit rule set by `primitive_definition` stays in place.
  if (spec.ratio_output) d.output.unit = UnitRule::exact(Unit::ratio());
  d.preview = PreviewSpec{"series", spec.bounds};
  d.docs.warmup = std::move(spec.warmup);
  d.docs.missing = std::string(kIndicatorMissing);
  return d;
}

std::vector<PortContract> variable_ports(const std::vector<std::pair<std::string, Shape>>& ports) {
  std::vector<PortContract> out;
  out.reserve(ports.size());
  for (const auto& [id, shape] : ports) out.push_back(variable_port(id, shape));
  return out;
}

// Unlike `indicator_definition`, leaves the category, group, preview and warmup text as
// `primitive_definition` set them.
Definition primitive_definition_with_ports(std::string kind, std::string label,
                                           const std::vector<std::pair<std::string, Shape>>& inputs,
                                           Primitive operation, std::string summary, std::string example,
                                           std::vector<ParamSpec> params, bool ratio_output) {
  Definition d = primitive_definition(std::move(kind), std::move(label), variable_ports(inputs), Shape::series,
                                      Body{operation}, std::move(summary), std::move(example));
  d.params = std::move(params);
  if (ratio_output) d.output.unit = UnitRule::exact(Unit::ratio());
  d.docs.missing =
      "Any missing observation makes the affected result unknown (null). No future observation is consumed.";
  return d;
}

// Four doubles in a row: swapped arguments still compile, so keep to default, min, max, step.
ParamSpec number_param(std::string id, std::string label, double default_value, double min, double max, double step) {
  return ParamSpec{std::move(id), std::move(label), NumberParam{default_value, min, max, step}};
}

Step series_step(std::string id, std::string kind, Source from, std::vector<std::pair<std::string, Binding>> params) {
  return composite_step(std::move(id), std::move(kind), {{"series", std::move(from)}}, std::move(params));
}

// Order matters for kinds such as `math.divide@1`, which computes left / right.
Step pair_step(std::string id, std::string kind, Source left, Source right) {
  return composite_step(std::move(id), std::move(kind), {{"left", std::move(left)}, {"right", std::move(right)}}, {});
}

// Takes a step id rather than a `Source`, so the windows can only come from another step, such as
// one made by `window_step`.
Step window_stat_step(std::string id, std::string kind, std::string window) {
  return composite_step(std::move(id), std::move(kind), {{"window", Source::step(std::move(window))}}, {});
}

// `period_param` names a parameter of the enclosing definition, so the period follows the value
// given there.
Step ema_step(std::string id, Source from, std::string period_param) {
  return series_step(std::move(id), "official.ema@1", std::move(from),
                     {{"period", Binding::parameter(std::move(period_param))}});
}

Step window_step(std::string id, Source from, std::string period_param) {
  return series_step(std::move(id), "math.window@1", std::move(from),
                     {{"period", Binding::parameter(std::move(period_param))}});
}

// Takes a ready `Binding`, so the lag can be a literal or a parameter.
Step lag_step(std::string id, Source from, Binding period) {
  return series_step(std::move(id), "math.lag@1", std::move(from), {{"period", std::move(period)}});
}

Step scale_step(std::string id, Source from, int factor) {
  return series_step(std::move(id), "math.scale@1", std::move(from), {{"factor", Binding::literal(factor)}});
}

}  // namespace velmar::composition
