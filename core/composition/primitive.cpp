/*
 * Gives operations and their sub-operations their text names and writes a primitive as JSON with
 * them. Each enum has a table indexed by its numeric value, and to_value picks the form: a bare
 * name for a plain operation, or an object with one entry, operation to sub-operation, for the
 * families.
 */
#include "composition/primitive.hpp"

#include <array>
#include <cassert>

namespace velmar::composition {

namespace {

// The order must follow the enumerators of Operation. A surplus name does not compile, but a
// missing one leaves an empty name at the end without any error.
constexpr std::array<std::string_view, kOperationCount> kOperationNames = {
    "sample_price",
    "window",
    "window_first",
    "window_last",
    "subtract",
    "window_mean",
    "positive_part",
    "negative_magnitude",
    "wilder_mean",
    "rsi_from_averages",
    "compare",
    "compare_level",
    "and",
    "or",
    "not",
    "resample",
    "align_to_run",
    "exponential_mean",
    "weighted_mean",
    "hull_mean",
    "triangular_mean",
    "kaufman_mean",
    "lag",
    "scale",
    "abs",
    "log_return",
    "annualize_volatility",
    "rising",
    "falling",
    "add",
    "divide",
    "percent_change",
    "balance",
    "range_position",
    "window_stdev",
    "window_max",
    "window_min",
    "window_linreg_end",
    "window_linreg_slope",
    "sample_candles",
    "resample_candles",
    "candle",
    "arithmetic",
    "time",
    "memory",
    "world_series",
};
// Some names repeat those of plain operations; the JSON keeps them apart, "divide" against
// {"arithmetic": "divide"}.
constexpr std::array<std::string_view, 7> kArithmeticNames = {"add",         "subtract",   "multiply", "divide",
                                                              "multiply_by", "add_number", "absolute"};
constexpr std::array<std::string_view, 4> kTimeNames = {"part", "between", "session_high", "session_low"};
constexpr std::array<std::string_view, 2> kMemoryNames = {"value_when", "candles_since"};
constexpr std::array<std::string_view, 31> kCandleNames = {
    "field",
    "volume",
    "true_range",
    "atr",
    "natr",
    "stochastic_k",
    "stochastic_d",
    "williams_r",
    "cci",
    "adx",
    "plus_di",
    "minus_di",
    "donchian_upper",
    "donchian_lower",
    "donchian_middle",
    "keltner_upper",
    "keltner_lower",
    "supertrend",
    "supertrend_up",
    "parabolic_sar",
    "ichimoku_conversion",
    "ichimoku_base",
    "ichimoku_span_a",
    "ichimoku_span_b",
    "obv",
    "mfi",
    "vwap",
    "vwma",
    "ad_line",
    "cmf",
    "awesome",
};

// The index is not checked, so each enum has to count up from 0 without gaps and stay within its
// table.
template <class Table, class Op>
std::string_view lookup(const Table& table, Op op) {
  return table[static_cast<std::size_t>(op)];
}

// The operations that mean something only together with a sub-operation.
bool has_family(Operation op) {
  return op == Operation::candle || op == Operation::arithmetic || op == Operation::time || op == Operation::memory;
}

}  // namespace

// The views point at string literals, so callers may keep them.
std::string_view operation_name(Operation op) { return lookup(kOperationNames, op); }
std::string_view sub_operation_name(ArithmeticOp op) { return lookup(kArithmeticNames, op); }
std::string_view sub_operation_name(TimeOp op) { return lookup(kTimeNames, op); }
std::string_view sub_operation_name(MemoryOp op) { return lookup(kMemoryNames, op); }
std::string_view sub_operation_name(CandleOp op) { return lookup(kCandleNames, op); }

// A family operation alone would not say what to compute, so this constructor is for the plain
// ones.
Primitive::Primitive(Operation op) : operation_(op) { assert(!has_family(op)); }

nlohmann::json Primitive::to_value() const {
  // The return type is spelled out because std::visit needs one type from every alternative, and
  // the two branches return different ones.
  return std::visit(
      [&](auto sub) -> nlohmann::json {
        // Has to be constexpr: sub_operation_name has no overload for monostate, so the other
        // branch would not compile for it.
        if constexpr (std::is_same_v<decltype(sub), std::monostate>) {
          return operation_name(operation_);
        } else {
          // The double braces make nlohmann build an object from one key and value, for example
          // {"candle": "atr"}, not a two-element array.
          return {{operation_name(operation_), sub_operation_name(sub)}};
        }
      },
      sub_);
}

}  // namespace velmar::composition
