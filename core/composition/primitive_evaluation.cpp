/*
 * Runs one primitive by switching on its operation and passing the node inputs and params to the
 * evaluator of its family. Sampling and candle resampling are done by two helpers here, which
 * check what they need before they call the sample code. A failure comes back as a coded error in
 * the Result, and the helpers pass on errors from the calls they make.
 */
#include "composition/primitive_evaluation.hpp"

#include "composition/arithmetic_evaluation.hpp"
#include "composition/base_operations.hpp"
#include "composition/candle_evaluation.hpp"
#include "composition/comparison_evaluation.hpp"
#include "composition/indicator_evaluation.hpp"
#include "composition/param_readers.hpp"
#include "composition/sample.hpp"
#include "composition/time_evaluation.hpp"

namespace velmar::composition {

namespace {

// Takes no node inputs: the instrument comes from the params and must be a JSON string, so
// {"instrument": 3} fails just as an absent one does.
Result<NodeValue> sample_operation(Operation op, const ParamValues& params) {
  auto found = params.find("instrument");
  if (found == params.end() || !found->second.is_string()) return fail("parameter", "Missing instrument.");
  const std::string& instrument = found->second.get_ref<const std::string&>();
  if (op == Operation::sample_price) {
    VELMAR_TRY(Series closes, sample_price_series(instrument));
    return NodeValue(std::move(closes));
  }
  // The switch below sends only two operations here, so anything other than sample_price is
  // sample_candles.
  VELMAR_TRY(Candles candles, sample_candles(instrument));
  return NodeValue(std::move(candles));
}

Result<NodeValue> resample_candles_operation(const NodeInputs& inputs, const ParamValues& params) {
  auto found = inputs.find("candles");
  if (found == inputs.end()) return fail("missing_input", "candles");
  // candles() is null when the input holds another shape, so this test has to come before the
  // dereference below.
  if (found->second.candles() == nullptr) return fail("shape", "Candles are required. Connect a Candles node.");
  VELMAR_TRY(std::uint32_t seconds, timeframe_param(params));
  VELMAR_TRY(Candles grouped, resample_candles(*found->second.candles(), seconds));
  return NodeValue(std::move(grouped));
}

}  // namespace

Result<NodeValue> execute_primitive(const Primitive& primitive, const NodeInputs& inputs, const ParamValues& params) {
  const auto& sub = primitive.sub_operation();
  switch (Operation op = primitive.operation()) {
    case Operation::sample_price:
    case Operation::sample_candles:
      return sample_operation(op, params);
    case Operation::window:
    case Operation::window_first:
    case Operation::window_last:
    case Operation::window_mean:
    case Operation::subtract:
    case Operation::positive_part:
    case Operation::negative_magnitude:
    case Operation::wilder_mean:
    case Operation::rsi_from_averages:
    case Operation::resample:
      return execute_base_operation(op, inputs, params);
    case Operation::compare:
    case Operation::compare_level:
    case Operation::and_:
    case Operation::or_:
    case Operation::not_:
      return execute_condition(op, inputs, params);
    case Operation::resample_candles:
      return resample_candles_operation(inputs, params);
    case Operation::candle:
      return execute_candle_op(std::get<CandleOp>(sub), inputs, params);
    case Operation::arithmetic:
      return execute_arithmetic(std::get<ArithmeticOp>(sub), inputs, params);
    case Operation::time:
      return execute_time_op(std::get<TimeOp>(sub), inputs, params);
    case Operation::memory:
      return execute_memory(std::get<MemoryOp>(sub), inputs);
    case Operation::world_series:
      return fail("world_data", "World data series only works inside a strategy run.");
    case Operation::align_to_run:
      // Computed by evaluate_plan; static checking refuses it everywhere else.
      return fail("implementation_contract", "Unsupported primitive operation.");
    // Takes each operation without a case above, such as lag or hull_mean. A new enumerator
    // compiles without a case and ends up here as well.
    default:
      return execute_indicator_primitive(primitive, inputs, params);
  }
}

}  // namespace velmar::composition
