#pragma once
// Comparisons, logic and memory over aligned series: conditions hold 1 (true), 0 (false) or
// unknown, and an unknown is never read as false.
//   VELMAR_TRY(Predicate p, comparison_operator({{"operator", "gte"}}));
//   Observations signal = zip_compare(left.values, right.values, p);
#include <cstdint>

#include "composition/definition.hpp"
#include "composition/node_value.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// A test on two doubles: the four comparison operators, and the two of `and` and `or`.
enum class Predicate : std::uint8_t { gt, gte, lt, lte, both_true, either_true };

// The `operator` param: "gt", "gte", "lt" or "lte".
[[nodiscard]] Result<Predicate> comparison_operator(const ParamValues& params);

// 1 or 0 where both are known, over the shorter length.
[[nodiscard]] Observations zip_compare(const Observations& left, const Observations& right, Predicate predicate);
// The series at the latest true condition, held until the next; unknown after an unknown condition.
[[nodiscard]] Observations value_when_kernel(const Observations& condition, const Observations& series);
// Candles since the latest true condition; unknown after an unknown condition.
[[nodiscard]] Observations candles_since_kernel(const Observations& condition);

// `compare`, `compare_level`, `and`, `or` and `not`.
[[nodiscard]] Result<NodeValue> execute_condition(Operation op, const NodeInputs& inputs, const ParamValues& params);
// `value_when` and `candles_since`.
[[nodiscard]] Result<NodeValue> execute_memory(MemoryOp op, const NodeInputs& inputs);

}  // namespace velmar::composition
