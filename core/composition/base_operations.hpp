#pragma once
// The base operations of primitive bodies: trailing windows and their first, last and mean,
// subtraction, gains and losses, Wilder smoothing, RSI from smoothed averages and resampling.
//   VELMAR_TRY(NodeValue w, execute_base_operation(Operation::window, inputs, {{"period", 3}}));
#include "composition/definition.hpp"
#include "composition/node_value.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// `window`, `window_first`, `window_last`, `window_mean`, `subtract`, `positive_part`,
// `negative_magnitude`, `wilder_mean`, `rsi_from_averages` and `resample`.
[[nodiscard]] Result<NodeValue> execute_base_operation(Operation op, const NodeInputs& inputs,
                                                       const ParamValues& params);

// Wilder's smoothing with period p: seeded by the compensated mean of p consecutive known values,
// then a = a·(p-1)/p + x/p; restarts after an unknown. "numeric_overflow" on a non-finite average.
[[nodiscard]] Result<Observations> wilder_mean_values(const Observations& values, std::size_t p);

}  // namespace velmar::composition
