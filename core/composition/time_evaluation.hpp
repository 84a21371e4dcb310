#pragma once
// The clock of the candles: parts of a candle's local close time, daily time-of-day windows
// and the extremes of the latest ended daily session, under a fixed UTC offset.
//   VELMAR_TRY(NodeValue hours, execute_time_op(TimeOp::part, inputs, {{"part", "hour"},
//                                                                      {"utc_offset", 5.5}}));
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "composition/definition.hpp"
#include "composition/node_value.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

inline constexpr std::int64_t kDayMs = 86'400'000;

[[nodiscard]] Result<NodeValue> execute_time_op(TimeOp op, const NodeInputs& inputs, const ParamValues& params);

// Milliseconds since local midnight of the hour and minute params.
[[nodiscard]] Result<std::int64_t> time_of_day_param(const ParamValues& params, std::string_view hour_key,
                                                     std::string_view minute_key);
// The `utc_offset` param in milliseconds: -12 to 14 hours in steps of half an hour.
[[nodiscard]] Result<std::int64_t> utc_offset_param(const ParamValues& params);

// The part ("hour", "minute", "minute_of_day", "day_of_week", "day_of_month", "month") of each
// local close time; any other part fails once there is a time to read.
[[nodiscard]] Result<std::vector<double>> collect_time_parts(std::span<const std::int64_t> local_closes,
                                                             std::string_view part);
// 1 inside [from, to) of each local day (across midnight when from > to), else 0.
[[nodiscard]] std::vector<double> time_between_kernel(std::span<const std::int64_t> local_closes, std::int64_t from,
                                                      std::int64_t to);

}  // namespace velmar::composition
