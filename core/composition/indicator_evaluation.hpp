#pragma once
// The 22 indicator operations of a primitive body, and the readers and
// finishing step that every series-producing evaluator shares.
//   VELMAR_TRY(NodeValue ema,
//   execute_indicator_primitive(Primitive(Operation::exponential_mean),
//                                                          inputs, {{"period",
//                                                          14}}));
//   return finish_series(result_template(base), std::move(values),
//   Unit::ratio());
#include <cstdint>
#include <optional>
#include <string_view>

#include "composition/definition.hpp"
#include "composition/node_value.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// `exponential_mean` .. `window_linreg_slope`; any other operation is
// "implementation_contract".
[[nodiscard]] Result<NodeValue> execute_indicator_primitive(const Primitive& primitive, const NodeInputs& inputs,
                                                            const ParamValues& params);

// Refuses a known value that is not finite, sets the warmup to at least the
// leading unknowns, puts `values` in place and replaces the unit when one is
// given.
[[nodiscard]] Result<NodeValue> finish_series(Series series, Observations values, std::optional<Unit> unit);

// The unit, alignment and warmup of `series`, without its observations: the
// base of a result.
[[nodiscard]] Series result_template(const Series& series);

// The series on `port`, borrowed: "missing_input" (the port id) or "shape".
[[nodiscard]] Result<const Series*> series_input(const NodeInputs& inputs, std::string_view port);
// A copy of the series on `port`, with the errors of `series_input`.
[[nodiscard]] Result<Series> indicator_series_input(const NodeInputs& inputs, std::string_view port);

// A whole number 1 to 100,000 under `name`.
[[nodiscard]] Result<std::uint32_t> integer_param(const ParamValues& params, std::string_view name);

}  // namespace velmar::composition
