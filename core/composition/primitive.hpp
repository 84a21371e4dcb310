/*
 * Describes a built-in operation as a value: an Operation plus, for four families, a sub-operation
 * kept in a variant. Each sub-operation enum has its own constructor, which sets the matching
 * family, so a caller cannot pair one with the wrong operation. execute_primitive switches on
 * operation() and then takes the matching alternative out of sub_operation(). The name functions
 * and to_value() lead to the JSON form.
 */
#pragma once
// The built-in operations a primitive body runs, and their JSON names.
//   Primitive(Operation::window).to_value();       // "window"
//   Primitive(ArithmeticOp::add).to_value();       // {"arithmetic":"add"}
#include <cstdint>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace velmar::composition {

// The 46 operations, in their fixed order; `candle`, `arithmetic`, `time` and `memory`
// carry a sub-operation.
enum class Operation : std::uint8_t {
  sample_price,
  window,
  window_first,
  window_last,
  subtract,
  window_mean,
  positive_part,
  negative_magnitude,
  wilder_mean,
  rsi_from_averages,
  compare,
  compare_level,
  and_,
  or_,
  not_,
  resample,
  align_to_run,
  exponential_mean,
  weighted_mean,
  hull_mean,
  triangular_mean,
  kaufman_mean,
  lag,
  scale,
  abs,
  log_return,
  annualize_volatility,
  rising,
  falling,
  add,
  divide,
  percent_change,
  balance,
  range_position,
  window_stdev,
  window_max,
  window_min,
  window_linreg_end,
  window_linreg_slope,
  sample_candles,
  resample_candles,
  candle,
  arithmetic,
  time,
  memory,
  world_series,
};
// Nothing ties this to the enum, so a new operation must raise it too. The values run from 0 for
// sample_price to 45 for world_series.
inline constexpr std::size_t kOperationCount = 46;

// Some names, such as add, also exist in Operation. Primitive(Operation::add) and
// Primitive(ArithmeticOp::add) compare unequal and reach different evaluators.
enum class ArithmeticOp : std::uint8_t { add, subtract, multiply, divide, multiply_by, add_number, absolute };
enum class TimeOp : std::uint8_t { part, between, session_high, session_low };
enum class MemoryOp : std::uint8_t { value_when, candles_since };
enum class CandleOp : std::uint8_t {
  field,
  volume,
  true_range,
  atr,
  natr,
  stochastic_k,
  stochastic_d,
  williams_r,
  cci,
  adx,
  plus_di,
  minus_di,
  donchian_upper,
  donchian_lower,
  donchian_middle,
  keltner_upper,
  keltner_lower,
  supertrend,
  supertrend_up,
  parabolic_sar,
  ichimoku_conversion,
  ichimoku_base,
  ichimoku_span_a,
  ichimoku_span_b,
  obv,
  mfi,
  vwap,
  vwma,
  ad_line,
  cmf,
  awesome,
};

[[nodiscard]] std::string_view operation_name(Operation op);
[[nodiscard]] std::string_view sub_operation_name(ArithmeticOp op);
[[nodiscard]] std::string_view sub_operation_name(TimeOp op);
[[nodiscard]] std::string_view sub_operation_name(MemoryOp op);
[[nodiscard]] std::string_view sub_operation_name(CandleOp op);

class Primitive {
 public:
  using SubOperation = std::variant<std::monostate, CandleOp, ArithmeticOp, TimeOp, MemoryOp>;

  // An operation without sub-operation; the four families use the constructors below.
  explicit Primitive(Operation op);
  explicit Primitive(CandleOp op) : operation_(Operation::candle), sub_(op) {}
  explicit Primitive(ArithmeticOp op) : operation_(Operation::arithmetic), sub_(op) {}
  explicit Primitive(TimeOp op) : operation_(Operation::time), sub_(op) {}
  explicit Primitive(MemoryOp op) : operation_(Operation::memory), sub_(op) {}

  [[nodiscard]] Operation operation() const { return operation_; }
  [[nodiscard]] const SubOperation& sub_operation() const { return sub_; }

  // The name as a JSON text, or {"family": "sub-operation"}.
  [[nodiscard]] nlohmann::json to_value() const;

  // Compares both members, so two candle primitives are equal only when their CandleOp is the same
  // too.
  friend bool operator==(const Primitive&, const Primitive&) = default;

 private:
  Operation operation_;
  // Must hold the alternative that belongs to operation_, because std::get throws
  // std::bad_variant_access on any other.
  SubOperation sub_;
};

}  // namespace velmar::composition
