#pragma once
// The comparison, logic, crossing and memory node kinds, and their shared builders.
//   std::vector<Definition> nine = comparison_definitions();   // compare .. cross_below_level
//   std::vector<Definition> two = memory_definitions();        // value_when, candles_since
#include <string>
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition {

// compare, compare_level, and, or, not, cross_above, cross_below, cross_above_level,
// cross_below_level: the nine kinds the base table holds after its first thirteen.
[[nodiscard]] std::vector<Definition> comparison_definitions();
// value_when, candles_since.
[[nodiscard]] std::vector<Definition> memory_definitions();

// A "logic" kind with an exact signal output, bounds [0, 1] and the condition missing text.
[[nodiscard]] Definition condition_definition(std::string id, std::string label, std::vector<PortContract> inputs,
                                              Body body, std::string formula, std::string warmup, std::string example);
// `operator`: gt, gte, lt, lte; default gt.
[[nodiscard]] ParamSpec operator_param_spec();
// One crossing kind: above or below, over two series or a series and `level`.
[[nodiscard]] Definition cross_definition(std::string id, std::string label, bool above, bool level);

// A `math.window@1` step of period 2 over one input port.
[[nodiscard]] Step window_step(std::string id, std::string input_port);
// An `official.compare@1` step over two steps with a literal operator.
[[nodiscard]] Step compare_step(std::string id, std::string left_step, std::string right_step, std::string op);
// An `official.compare_level@1` step with a literal operator and the enclosing `level`.
[[nodiscard]] Step compare_level_step(std::string id, std::string series_step, std::string op);

}  // namespace velmar::composition
