/*
 * Checks execute_arithmetic through tables of small series, each row naming an operation, its
 * inputs and the values and unit or the error expected. pair_of and single wrap plain lists as
 * node inputs on a test axis, and prices in USD are the default unit. One table covers results,
 * another covers failures including which of two faults is reported first, and a separate test
 * follows the warmup.
 */
#include "composition/arithmetic_evaluation.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "composition/testing/series_fixture.hpp"

namespace velmar::composition {
namespace {

using testing::observed;
using testing::Observed;
using testing::series_on;
using testing::test_axis;
// Marks an unknown point in a list, so {1, u, 3} has a gap in the middle.
constexpr std::nullopt_t u = std::nullopt;

NodeInputs pair_of(const Observed& left, const Observed& right, Unit left_unit = Unit::price("USD"),
                   Unit right_unit = Unit::price("USD")) {
  // The axis takes its length from the left list and serves both series, so the two lists must be
  // equally long.
  Alignment axis = test_axis(left.size());
  return {{"left", NodeValue(series_on(axis, left, std::move(left_unit)))},
          {"right", NodeValue(series_on(axis, right, std::move(right_unit)))}};
}
NodeInputs single(const Observed& values, Unit unit = Unit::price("USD")) {
  return {{"series", NodeValue(series_on(test_axis(values.size()), values, std::move(unit)))}};
}

TEST(ExecuteArithmetic, DocumentedExamples) {
  struct Case {
    const char* name;
    ArithmeticOp op;
    NodeInputs inputs;
    ParamValues params;
    Observed expected;
    Unit unit;
  };
  Unit usd = Unit::price("USD");
  // In "add with unknowns" only the first point is known on both sides, so only it has a sum. The
  // division row gives 110 / 100 and then three unknowns, for 0 and -0.0 alike and even for 0 / 0.
  std::vector<Case> cases = {
      {"add", ArithmeticOp::add, pair_of({100, 102}, {2, 3}), {}, {102, 105}, usd},
      {"add with unknowns", ArithmeticOp::add, pair_of({1, u, 3}, {1, 2, u}), {}, {2, u, u}, usd},
      {"subtract", ArithmeticOp::subtract, pair_of({100, 102}, {99, 103}), {}, {1, -1}, usd},
      {"price times volume",
       ArithmeticOp::multiply,
       pair_of({100, 102}, {3, 2}, usd, Unit::quantity()),
       {},
       {300, 204},
       usd},
      {"volume times price", ArithmeticOp::multiply, pair_of({3}, {100}, Unit::quantity(), usd), {}, {300}, usd},
      {"ratio times signal",
       ArithmeticOp::multiply,
       pair_of({2}, {1}, Unit::ratio(), Unit::signal()),
       {},
       {2},
       Unit::signal()},
      {"divide by zero is unknown",
       ArithmeticOp::divide,
       pair_of({110, 90, 0, 1}, {100, 0, 0, -0.0}),
       {},
       {1.1, u, u, u},
       Unit::ratio()},
      {"divide by a ratio", ArithmeticOp::divide, pair_of({4}, {2}, usd, Unit::ratio()), {}, {2}, usd},
      {"multiply by number", ArithmeticOp::multiply_by, single({2, 3, u}), {{"factor", 1.5}}, {3, 4.5, u}, usd},
      {"add number",
       ArithmeticOp::add_number,
       single({28, 31}, Unit::ratio()),
       {{"amount", 5}},
       {33, 36},
       Unit::ratio()},
      {"absolute", ArithmeticOp::absolute, single({-2, 3}), {}, {2, 3}, usd},
  };
  for (const Case& c : cases) {
    auto result = execute_arithmetic(c.op, c.inputs, c.params);
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(observed(*result), c.expected) << c.name;
    // The unit is compared as well, since multiplying and dividing can change it: price over price
    // becomes a ratio.
    EXPECT_EQ(result->series()->unit, c.unit) << c.name;
  }
}

TEST(ExecuteArithmetic, WarmupIsTheLargerInputWarmupAtLeast) {
  NodeInputs inputs = pair_of({1, 2, 3, 4}, {u, 1, 1, 1});
  // Swaps in a copy of the left series that claims a warmup of 3 although all its points are
  // known, so the result can only get 3 from that field.
  inputs.at("left") = NodeValue([&] {
    Series s = *inputs.at("left").series();
    s.warmup = 3;
    return s;
  }());
  auto sum = execute_arithmetic(ArithmeticOp::add, inputs, {});
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->series()->warmup, 3u);
  // Here a single unknown at the start of the right series is enough for a warmup of 1.
  EXPECT_EQ(execute_arithmetic(ArithmeticOp::add, pair_of({1, 2}, {u, 1}), {})->series()->warmup, 1u);
}

TEST(ExecuteArithmetic, Failures) {
  struct Failure {
    const char* name;
    ArithmeticOp op;
    NodeInputs inputs;
    ParamValues params;
    CodedError error;
  };
  Unit usd = Unit::price("USD");
  // The largest finite double; times 10 it becomes infinite. The factor in that row is a ratio, so
  // the unit check passes and the failure comes from the value.
  double big = std::numeric_limits<double>::max();
  // Borrows a valid left input, so the only thing wrong is the missing right one.
  NodeInputs left_only = {{"left", pair_of({1}, {1}).at("left")}};
  // Windows over a series are a valid node value but not a numeric series, which gives "shape" and
  // not "missing_input".
  NodeInputs windows = {{"series", NodeValue(Windows{series_on(test_axis(1), {1}), 1})}};
  // Some rows fix the order of the checks: with no inputs the left one is reported, and a missing
  // series is reported before a bad factor. A factor written as the text "1.5" is refused, not
  // converted.
  std::vector<Failure> failures = {
      {"missing left", ArithmeticOp::add, {}, {}, {"missing_input", "left"}},
      {"missing right after left", ArithmeticOp::add, left_only, {}, {"missing_input", "right"}},
      {"windows", ArithmeticOp::absolute, windows, {}, {"shape", "A numeric series is required."}},
      {"missing series before factor", ArithmeticOp::multiply_by, {}, {{"factor", "x"}}, {"missing_input", "series"}},
      {"factor as text",
       ArithmeticOp::multiply_by,
       single({1}),
       {{"factor", "1.5"}},
       {"parameter", "factor must be a finite number."}},
      {"amount missing", ArithmeticOp::add_number, single({1}), {}, {"parameter", "amount must be a finite number."}},
      {"price times price",
       ArithmeticOp::multiply,
       pair_of({1}, {1}),
       {},
       {"unit",
        "A price times a price has no unit VELMAR can work with. Multiply a price by a ratio, a plain number or a "
        "volume."}},
      {"volume times volume",
       ArithmeticOp::multiply,
       pair_of({1}, {1}, Unit::quantity(), Unit::quantity()),
       {},
       {"unit", "These two units cannot be multiplied. Multiply by a ratio or a plain number."}},
      {"signal times price",
       ArithmeticOp::multiply,
       pair_of({1}, {1}, Unit::signal(), usd),
       {},
       {"unit", "These two units cannot be multiplied. Multiply by a ratio or a plain number."}},
      {"usd over eur",
       ArithmeticOp::divide,
       pair_of({1}, {1}, usd, Unit::price("EUR")),
       {},
       {"unit", "These prices are in different currencies. Their quotient has no unit VELMAR can work with."}},
      {"measures of two names",
       ArithmeticOp::divide,
       pair_of({1}, {1}, Unit::measure("a"), Unit::measure("b")),
       {},
       {"unit", "These two units cannot be divided. Divide values of the same unit, or divide by a ratio."}},
      {"overflow",
       ArithmeticOp::multiply,
       pair_of({big}, {10}, usd, Unit::ratio()),
       {},
       {"numeric_overflow", "An indicator produced a value that is not finite. No result was kept."}},
  };
  for (const Failure& f : failures) {
    auto result = execute_arithmetic(f.op, f.inputs, f.params);
    ASSERT_FALSE(result) << f.name;
    // Compares the whole error, so rewording a message means updating its row here.
    EXPECT_EQ(result.error(), f.error) << f.name;
  }
}

}  // namespace
}  // namespace velmar::composition
