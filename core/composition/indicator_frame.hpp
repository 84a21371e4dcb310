#pragma once
// The frames the indicator tables share: primitive math kinds with their own ports, the grouped
// indicator kinds with one `series` input, and number parameter declarations.
//   Definition ema = indicator_definition({.kind = "official.ema@1", .label = "EMA", ...});
//   Definition add = primitive_definition_with_ports("math.add@1", "Add", {{"left", Shape::series}, ...},
//                                                    Primitive(Operation::add), summary, example, {}, false);
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition {

// The missing-data text of every grouped indicator kind.
inline constexpr std::string_view kIndicatorMissing =
    "A missing observation makes every window or average that contains it unknown (null), and recursive averages "
    "start again after it. Nothing is filled in and no future observation is consumed.";

// One grouped indicator kind: category "indicator", input `series`, output `value`.
struct IndicatorSpec {
  std::string kind;
  std::string label;
  std::string group;
  std::vector<ParamSpec> params;
  Body body;
  // Also the formula.
  std::string summary;
  std::string warmup;
  std::string example;
  std::optional<std::pair<double, double>> bounds = std::nullopt;
  // The output unit is ratio instead of the input's unit.
  bool ratio_output = false;
};

[[nodiscard]] Definition indicator_definition(IndicatorSpec spec);

// One `variable_port` per (id, shape), in order.
[[nodiscard]] std::vector<PortContract> variable_ports(const std::vector<std::pair<std::string, Shape>>& ports);

// A primitive `math.*` kind: series output (exact ratio when `ratio_output`), the given params and
// the missing text of a single-step kind.
[[nodiscard]] Definition primitive_definition_with_ports(std::string kind, std::string label,
                                                         const std::vector<std::pair<std::string, Shape>>& inputs,
                                                         Primitive operation, std::string summary, std::string example,
                                                         std::vector<ParamSpec> params, bool ratio_output);

// A number parameter declaration.
[[nodiscard]] ParamSpec number_param(std::string id, std::string label, double default_value, double min, double max,
                                     double step);

// Step shorthands of the composite indicator bodies.
// A step over the `series` port.
[[nodiscard]] Step series_step(std::string id, std::string kind, Source from,
                               std::vector<std::pair<std::string, Binding>> params);
// A step over the `left` and `right` ports.
[[nodiscard]] Step pair_step(std::string id, std::string kind, Source left, Source right);
// A step over the `window` port, fed by an earlier step.
[[nodiscard]] Step window_stat_step(std::string id, std::string kind, std::string window);
// `official.ema@1`, `math.window@1` and `math.lag@1` steps with their period bound as given.
[[nodiscard]] Step ema_step(std::string id, Source from, std::string period_param);
[[nodiscard]] Step window_step(std::string id, Source from, std::string period_param);
[[nodiscard]] Step lag_step(std::string id, Source from, Binding period);
// `math.scale@1` by a literal factor.
[[nodiscard]] Step scale_step(std::string id, Source from, int factor);

}  // namespace velmar::composition
