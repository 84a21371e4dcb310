/*
 * Computes arithmetic nodes point by point over series. execute_arithmetic sends the operation
 * down a two-input or a one-input path; each fetches its inputs, then checks units or parameters,
 * computes the values and hands them to finish_series. The first failure ends the evaluation.
 */
#include "composition/arithmetic_evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "composition/arithmetic_kinds.hpp"
#include "composition/indicator_evaluation.hpp"
#include "composition/series_kernels.hpp"

namespace velmar::composition {

namespace {

double combine(ArithmeticOp op, double a, double b) {
  switch (op) {
    case ArithmeticOp::add:
      return a + b;
    case ArithmeticOp::subtract:
      return a - b;
    case ArithmeticOp::multiply:
      return a * b;
    // Only divide gets here, because execute_arithmetic sends the one-input operations elsewhere.
    default:
      return a / b;
  }
}

Result<NodeValue> binary_arithmetic(ArithmeticOp op, const NodeInputs& inputs) {
  VELMAR_TRY(const Series* left, series_input(inputs, "left"));
  VELMAR_TRY(const Series* right, series_input(inputs, "right"));
  // Settled before any value is computed, so incompatible units fail whatever the numbers are.
  VELMAR_TRY(Unit unit, arithmetic_unit(op, left->unit, right->unit));
  Observations values = zip_with(left->values, right->values, [op](double a, double b, double& out) {
    out = combine(op, a, b);
    // False makes the point unknown and drops the quotient already written to out. The comparison
    // also catches -0.0.
    return op != ArithmeticOp::divide || b != 0.0;
  });
  Series base = result_template(*left);
  base.warmup = std::max(left->warmup, right->warmup);
  return finish_series(std::move(base), std::move(values), std::move(unit));
}

Result<double> arithmetic_number_param(const ParamValues& params, const char* id) {
  auto found = params.find(id);
  // The type is tested before get<double>, which would throw on text.
  if (found == params.end() || !found->second.is_number() || !std::isfinite(found->second.get<double>())) {
    return fail(CodedError::make_owned("parameter", std::string(id) + " must be a finite number."));
  }
  return found->second.get<double>();
}

Result<NodeValue> unary_arithmetic(ArithmeticOp op, const NodeInputs& inputs, const ParamValues& params) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  double number = 0.0;
  if (op != ArithmeticOp::absolute) {
    VELMAR_TRY(number, arithmetic_number_param(params, op == ArithmeticOp::multiply_by ? "factor" : "amount"));
  }
  // Works on a copy, so the input series stays unchanged and its unknown points carry over.
  Observations values = series->values;
  auto v = values.values();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!values.is_known(i)) continue;
    if (op == ArithmeticOp::multiply_by) {
      v[i] = v[i] * number;
    } else if (op == ArithmeticOp::add_number) {
      v[i] = v[i] + number;
    } else {
      v[i] = std::abs(v[i]);
    }
  }
  // Without a new unit the result keeps the input's: a ratio plus 5 is still a ratio.
  return finish_series(result_template(*series), std::move(values), std::nullopt);
}

}  // namespace

Result<NodeValue> execute_arithmetic(ArithmeticOp op, const NodeInputs& inputs, const ParamValues& params) {
  switch (op) {
    case ArithmeticOp::add:
    case ArithmeticOp::subtract:
    case ArithmeticOp::multiply:
    case ArithmeticOp::divide:
      return binary_arithmetic(op, inputs);
    default:
      return unary_arithmetic(op, inputs, params);
  }
}

}  // namespace velmar::composition
