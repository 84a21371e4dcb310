/*
 * Looks up which named inputs a primitive computes over and which shape it puts out, from tables
 * built at compile time. The sub-operation held by the primitive picks the path: std::monostate
 * leads to the table indexed by Operation, while candle, arithmetic, time and memory
 * sub-operations choose their signature in PortsOf. The port ids are a contract with the
 * evaluators, which find their inputs by the same strings, such as "left" and "right". Returned
 * signatures hold spans over the arrays below, so a lookup copies no ports.
 */
#include "composition/implementation_ports.hpp"

#include <array>

namespace velmar::composition {

namespace {

// These arrays need static storage, since the signatures keep spans over them and hand those spans
// to callers. Of the three brace pairs, the first opens std::array, the second its inner array and
// the third one port.
constexpr std::array<ImplementationPort, 1> kSeries = {{{"series", Shape::series}}};
constexpr std::array<ImplementationPort, 2> kLeftRight = {{{"left", Shape::series}, {"right", Shape::series}}};
constexpr std::array<ImplementationPort, 2> kGainLoss = {{{"gain", Shape::series}, {"loss", Shape::series}}};
constexpr std::array<ImplementationPort, 3> kRange = {
    {{"value", Shape::series}, {"low", Shape::series}, {"high", Shape::series}}};
constexpr std::array<ImplementationPort, 1> kWindow = {{{"window", Shape::windows}}};
constexpr std::array<ImplementationPort, 1> kCandles = {{{"candles", Shape::candles}}};
constexpr std::array<ImplementationPort, 2> kConditionSeries = {
    {{"condition", Shape::series}, {"series", Shape::series}}};
constexpr std::array<ImplementationPort, 1> kCondition = {{{"condition", Shape::series}}};

// An empty input list marks an operation that reads no port. The four family rows in the table
// also use it as a filler, because their real signature depends on the sub-operation.
constexpr ImplementationPorts kNone{{}, Shape::series};
constexpr ImplementationPorts kUnary{kSeries, Shape::series};
constexpr ImplementationPorts kBinary{kLeftRight, Shape::series};
constexpr ImplementationPorts kWindowReduction{kWindow, Shape::series};
constexpr ImplementationPorts kCandleSeries{kCandles, Shape::series};

// Indexed by Operation; the four families are filled in by sub-operation below.
constexpr std::array<ImplementationPorts, kOperationCount> kByOperation = {
    kNone,                                          // sample_price
    ImplementationPorts{kSeries, Shape::windows},   // window
    kWindowReduction,                               // window_first
    kWindowReduction,                               // window_last
    kBinary,                                        // subtract
    kWindowReduction,                               // window_mean
    kUnary,                                         // positive_part
    kUnary,                                         // negative_magnitude
    kUnary,                                         // wilder_mean
    ImplementationPorts{kGainLoss, Shape::series},  // rsi_from_averages
    kBinary,                                        // compare
    kUnary,                                         // compare_level
    kBinary,                                        // and
    kBinary,                                        // or
    kUnary,                                         // not
    kUnary,                                         // resample
    kUnary,                                         // align_to_run
    kUnary,                                         // exponential_mean
    kUnary,                                         // weighted_mean
    kUnary,                                         // hull_mean
    kUnary,                                         // triangular_mean
    kUnary,                                         // kaufman_mean
    kUnary,                                         // lag
    kUnary,                                         // scale
    kUnary,                                         // abs
    kUnary,                                         // log_return
    kUnary,                                         // annualize_volatility
    kUnary,                                         // rising
    kUnary,                                         // falling
    kBinary,                                        // add
    kBinary,                                        // divide
    kBinary,                                        // percent_change
    kBinary,                                        // balance
    ImplementationPorts{kRange, Shape::series},     // range_position
    kWindowReduction,                               // window_stdev
    kWindowReduction,                               // window_max
    kWindowReduction,                               // window_min
    kWindowReduction,                               // window_linreg_end
    kWindowReduction,                               // window_linreg_slope
    ImplementationPorts{{}, Shape::candles},        // sample_candles
    ImplementationPorts{kCandles, Shape::candles},  // resample_candles
    kNone,                                          // candle: by sub-operation
    kNone,                                          // arithmetic: by sub-operation
    kNone,                                          // time: by sub-operation
    kNone,                                          // memory: by sub-operation
    kUnary,                                         // world_series
};

// Visitor with one overload for each kind of sub-operation. std::visit requires a result for each
// alternative of the variant, so a new family without an overload here does not compile.
struct PortsOf {
  Operation operation;
  // The cast makes the enum value the row number, so table rows must stay in the order of
  // Operation. The compiler does not check the row comments, and a table with too few rows still
  // compiles, leaving value-initialised rows at the end.
  ImplementationPorts operator()(std::monostate) const { return kByOperation[static_cast<std::size_t>(operation)]; }
  ImplementationPorts operator()(CandleOp) const { return kCandleSeries; }
  ImplementationPorts operator()(ArithmeticOp op) const {
    // These three work on one series, so they read "series". Any other arithmetic sub-operation,
    // including one added later, gets "left" and "right".
    bool unary = op == ArithmeticOp::multiply_by || op == ArithmeticOp::add_number || op == ArithmeticOp::absolute;
    return unary ? kUnary : kBinary;
  }
  ImplementationPorts operator()(TimeOp op) const {
    // The session extremes read whole candles, while the other time sub-operations read a plain
    // series. Both signatures put out a series.
    bool on_candles = op == TimeOp::session_high || op == TimeOp::session_low;
    return on_candles ? kCandleSeries : kUnary;
  }
  ImplementationPorts operator()(MemoryOp op) const {
    // candles_since needs just the condition; the other memory sub-operations also take the series
    // they work on.
    return op == MemoryOp::candles_since ? ImplementationPorts{kCondition, Shape::series}
                                         : ImplementationPorts{kConditionSeries, Shape::series};
  }
};

}  // namespace

// The operation travels inside the visitor, because the monostate alternative carries nothing that
// could select a row.
ImplementationPorts implementation_ports(const Primitive& primitive) {
  return std::visit(PortsOf{primitive.operation()}, primitive.sub_operation());
}

}  // namespace velmar::composition
