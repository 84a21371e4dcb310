/*
 * Turns series into condition series and carries values forward from true conditions. The execute
 * functions look up the named inputs, read any parameters, run a kernel over the observations and
 * wrap the result with a unit, alignment and warmup. The element-wise kernels compute a number at
 * every position and let the known mask decide which ones count, while the memory kernels walk
 * forward in time and reset their state at an unknown condition.
 */
#include "composition/comparison_evaluation.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "composition/indicator_evaluation.hpp"
#include "composition/internal/element_wise.hpp"

namespace velmar::composition {

namespace {

// Calls `f` with the predicate as a function object, so that loops inline it.
template <class F>
auto with_predicate(Predicate predicate, F f) {
  // either_true takes the default branch, so a new enumerator without its own case would be
  // evaluated as an or. The logical tests compare with exactly 1.0: a value of 2 counts as false.
  switch (predicate) {
    case Predicate::gt:
      return f([](double a, double b) { return a > b; });
    case Predicate::gte:
      return f([](double a, double b) { return a >= b; });
    case Predicate::lt:
      return f([](double a, double b) { return a < b; });
    case Predicate::lte:
      return f([](double a, double b) { return a <= b; });
    case Predicate::both_true:
      return f([](double a, double b) { return a == 1.0 && b == 1.0; });
    default:
      return f([](double a, double b) { return a == 1.0 || b == 1.0; });
  }
}

// Each value x becomes 1 where it is known and `test(x)` holds, else 0; the mask is kept.
template <class Test>
Observations map_condition(const Observations& values, Test test) {
  Observations out = Observations::for_overwrite(values.size());
  auto v = values.values();
  auto known = values.known();
  auto out_v = out.values();
  // The single & runs the test at unknown positions too and avoids a short-circuit branch; the
  // mask then forces those values to 0. With known flags {1, 0} and a test that holds for both,
  // the values are {1, 0}.
  for (std::size_t i = 0; i < v.size(); ++i) out_v[i] = static_cast<double>((known[i] != 0) & test(v[i]));
  std::ranges::copy(known, out.known().begin());
  return out;
}

// Each known value x becomes 1 or 0 by predicate(x, b).
Observations map_compare(const Observations& values, Predicate predicate, double b) {
  return with_predicate(predicate, [&](auto test) {
    return map_condition(values, [test, b](double x) { return test(x, b); });
  });
}

Series signal_template(const Series& base, std::size_t warmup, Observations values) {
  return Series{Unit::signal(), base.alignment, std::move(values), warmup};
}

// The inputs are resolved left, then right, and the operator is read last, so a missing input is
// reported ahead of a bad operator. An op other than and_ starts as either_true, which compare
// then replaces.
Result<NodeValue> pair_condition(Operation op, const NodeInputs& inputs, const ParamValues& params) {
  VELMAR_TRY(const Series* left, series_input(inputs, "left"));
  VELMAR_TRY(const Series* right, series_input(inputs, "right"));
  Predicate predicate = op == Operation::and_ ? Predicate::both_true : Predicate::either_true;
  if (op == Operation::compare) {
    VELMAR_TRY(predicate, comparison_operator(params));
  }
  // The result needs both sides, hence the larger warmup: 3 and 5 give 5.
  return NodeValue(signal_template(*left, std::max(left->warmup, right->warmup),
                                   zip_compare(left->values, right->values, predicate)));
}

Result<NodeValue> level_condition(const NodeInputs& inputs, const ParamValues& params) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  auto level = params.find("level");
  if (level == params.end() || !level->second.is_number()) return fail("parameter", "Missing level.");
  VELMAR_TRY(Predicate predicate, comparison_operator(params));
  return NodeValue(
      signal_template(*series, series->warmup, map_compare(series->values, predicate, level->second.get<double>())));
}

// map_condition keeps the mask, so an unknown stays unknown instead of turning true.
Result<NodeValue> not_condition(const NodeInputs& inputs) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  return NodeValue(signal_template(*series, series->warmup,
                                   map_condition(series->values, [](double x) { return x == 0.0; })));
}

}  // namespace

Result<Predicate> comparison_operator(const ParamValues& params) {
  static constexpr std::pair<std::string_view, Predicate> kOperators[] = {
      {"gt", Predicate::gt}, {"gte", Predicate::gte}, {"lt", Predicate::lt}, {"lte", Predicate::lte}};
  auto found = params.find("operator");
  if (found != params.end() && found->second.is_string()) {
    for (const auto& [name, predicate] : kOperators) {
      if (name == found->second.get_ref<const std::string&>()) return predicate;
    }
  }
  return fail("parameter", "Unsupported comparison operator.");
}

Observations zip_compare(const Observations& left, const Observations& right, Predicate predicate) {
  std::size_t n = std::min(left.size(), right.size());
  Observations out = Observations::for_overwrite(n);
  with_predicate(predicate, [&](auto test) {
    internal::map_values(left.values().data(), right.values().data(), out.values().data(), n,
                         [test](double a, double b) { return test(a, b) ? 1.0 : 0.0; });
    return 0;
  });
  // The loop above also wrote a 1 or 0 where a side is unknown, and it left the mask of `out`
  // unset; the result must not be read before this step.
  internal::keep_where_both_known(left, right, out);
  return out;
}

// A known false leaves the held value alone, a true replaces it and an unknown drops it: condition
// {1, unknown, 0, 1} over {5, 6, 7, 8} gives {5, unknown, unknown, 8}.
Observations value_when_kernel(const Observations& condition, const Observations& series) {
  std::size_t n = std::min(condition.size(), series.size());
  Observations out = Observations::unknown(n);
  bool holding = false;
  double held = 0.0;
  for (std::size_t t = 0; t < n; ++t) {
    if (!condition.is_known(t)) {
      holding = false;
    } else if (condition.values()[t] != 0.0) {
      // A true condition on an unknown value ends the hold instead of keeping the older value.
      holding = series.is_known(t);
      held = series.values()[t];
    }
    if (holding) out.set(t, held);
  }
  return out;
}

// The counter is empty until the first true condition, so leading entries stay unknown: {0, 1, 0,
// 0, 1} gives {unknown, 0, 1, 2, 0}.
Observations candles_since_kernel(const Observations& condition) {
  Observations out = Observations::unknown(condition.size());
  std::optional<std::uint32_t> counter;
  for (std::size_t t = 0; t < condition.size(); ++t) {
    if (!condition.is_known(t)) {
      counter.reset();
    } else if (condition.values()[t] != 0.0) {
      counter = 0;
    } else if (counter && *counter < std::numeric_limits<std::uint32_t>::max()) {
      // Stops at the largest 32-bit value instead of wrapping to 0, which would read as a fresh
      // true condition.
      ++*counter;
    }
    if (counter) out.set(t, static_cast<double>(*counter));
  }
  return out;
}

Result<NodeValue> execute_condition(Operation op, const NodeInputs& inputs, const ParamValues& params) {
  switch (op) {
    case Operation::compare_level:
      return level_condition(inputs, params);
    case Operation::not_:
      return not_condition(inputs);
    default:
      return pair_condition(op, inputs, params);
  }
}

Result<NodeValue> execute_memory(MemoryOp op, const NodeInputs& inputs) {
  VELMAR_TRY(const Series* condition, series_input(inputs, "condition"));
  if (op == MemoryOp::candles_since) {
    Series base = result_template(*condition);
    // The count has a start of its own, so the condition's warmup is not carried over.
    base.warmup = 0;
    return finish_series(std::move(base), candles_since_kernel(condition->values), Unit::ratio());
  }
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  // The template comes from the series, not the condition, and no new unit is passed: held prices
  // stay prices.
  return finish_series(result_template(*series), value_when_kernel(condition->values, series->values), std::nullopt);
}

}  // namespace velmar::composition
