#pragma once
// The two primitive operations that read whole candles: `candle` with its CandleOp, and the grouping
// of candles into a higher timeframe.
//   VELMAR_TRY(NodeValue atr, execute_candle_op(CandleOp::atr, inputs, {{"period", 14}}));
//   VELMAR_TRY(Candles daily, resample_candles(hourly, 86'400));
#include <cstdint>
#include <string_view>

#include "composition/definition.hpp"
#include "composition/node_value.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// Always a series, finished over the closes of the "candles" input.
[[nodiscard]] Result<NodeValue> execute_candle_op(CandleOp op, const NodeInputs& inputs, const ParamValues& params);

// The complete groups of `target` seconds: first open, highest high, lowest low, last close, summed
// volume; a group with a missing candle is an unknown candle.
[[nodiscard]] Result<Candles> resample_candles(const Candles& candles, std::uint32_t target);

// A JSON number whose value is finite, under `name`.
[[nodiscard]] Result<double> finite_number_param(const ParamValues& params, std::string_view name);

}  // namespace velmar::composition
