/*
 * Drives the condition and memory operations and the definition tables with short literal series.
 * Helpers turn lists of values into node inputs, and table rows pair those inputs with the exact
 * observations or error expected, unknowns included. Rows with more than one fault pin the order
 * in which inputs and parameters are validated.
 */
#include "composition/comparison_evaluation.hpp"

#include <gtest/gtest.h>

#include "composition/comparison_kinds.hpp"
#include "composition/testing/series_fixture.hpp"

namespace velmar::composition {
namespace {

using testing::observed;
using testing::Observed;
using testing::series_on;
using testing::test_axis;
constexpr std::nullopt_t u = std::nullopt;

// Both sides share one axis with as many entries as `left`, so `right` has to be equally long to
// match it.
NodeInputs pair_of(const Observed& left, const Observed& right, Unit unit = Unit::signal()) {
  Alignment axis = test_axis(left.size());
  return {{"left", NodeValue(series_on(axis, left, unit))}, {"right", NodeValue(series_on(axis, right, unit))}};
}
NodeInputs single(const char* port, const Observed& values, Unit unit = Unit::signal()) {
  return {{port, NodeValue(series_on(test_axis(values.size()), values, std::move(unit)))}};
}

TEST(Conditions, TruthTablesAndComparisons) {
  struct Case {
    const char* name;
    Operation op;
    NodeInputs inputs;
    ParamValues params;
    Observed expected;
  };
  Unit usd = Unit::price("USD");
  // The first two rows run through all nine pairs of true, false and unknown. False and unknown
  // gives unknown, not 0, and true or unknown gives unknown, not 1: one unknown side is enough,
  // unlike a three-valued logic that settles such pairs from the known side.
  std::vector<Case> cases = {
      {"and",
       Operation::and_,
       pair_of({1, 1, 0, 0, 1, 0, u, u, u}, {1, 0, 1, 0, u, u, 1, 0, u}),
       {},
       {1, 0, 0, 0, u, u, u, u, u}},
      {"or",
       Operation::or_,
       pair_of({1, 1, 0, 0, 1, 0, u, u, u}, {1, 0, 1, 0, u, u, 1, 0, u}),
       {},
       {1, 1, 1, 0, u, u, u, u, u}},
      {"and example", Operation::and_, pair_of({1, 1, 0}, {1, 0, 0}), {}, {1, 0, 0}},
      {"or example", Operation::or_, pair_of({1, 0, 0}, {0, 0, 1}), {}, {1, 0, 1}},
      {"not", Operation::not_, single("series", {1, 0, u}), {}, {0, 1, u}},
      {"compare gt", Operation::compare, pair_of({1, 2, 3}, {2, 2, 2}, usd), {{"operator", "gt"}}, {0, 0, 1}},
      {"compare gte", Operation::compare, pair_of({1, 2, 3}, {2, 2, 2}, usd), {{"operator", "gte"}}, {0, 1, 1}},
      {"compare lte with unknown",
       Operation::compare,
       pair_of({1, u, 3}, {2, 2, 2}, usd),
       {{"operator", "lte"}},
       {1, u, 0}},
      {"compare level lt",
       Operation::compare_level,
       single("series", {25, 35, u}, Unit::ratio()),
       {{"level", 30}, {"operator", "lt"}},
       {1, 0, u}},
      {"compare level gte at the level",
       Operation::compare_level,
       single("series", {30, 29.5}, Unit::ratio()),
       {{"level", 30.0}, {"operator", "gte"}},
       {1, 0}},
  };
  for (const Case& c : cases) {
    auto result = execute_condition(c.op, c.inputs, c.params);
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(observed(*result), c.expected) << c.name;
    EXPECT_EQ(result->series()->unit, Unit::signal()) << c.name;
    EXPECT_TRUE(result->series()->check()) << c.name;
  }
}

TEST(Conditions, Warmups) {
  NodeInputs inputs = pair_of({1, 2, 3}, {2, 2, 2}, Unit::ratio());
  Series left = *inputs.at("left").series();
  // Unequal warmups with the larger one on the right tell the maximum apart from a copy of the
  // left one: max(3, 5) is 5.
  left.warmup = 3;
  Series right = *inputs.at("right").series();
  right.warmup = 5;
  inputs = {{"left", NodeValue(left)}, {"right", NodeValue(right)}};
  EXPECT_EQ(execute_condition(Operation::compare, inputs, {{"operator", "gt"}})->series()->warmup, 5u);
  // With a single input there is nothing to combine, so the warmup of 2 passes through unchanged.
  NodeInputs not_input = {{"series", NodeValue(Series{Unit::signal(), left.alignment, Observations({1, 0, 1}), 2})}};
  EXPECT_EQ(execute_condition(Operation::not_, not_input, {})->series()->warmup, 2u);
}

TEST(Conditions, Failures) {
  struct Failure {
    const char* name;
    Operation op;
    NodeInputs inputs;
    ParamValues params;
    CodedError error;
  };
  const CodedError bad_operator{"parameter", "Unsupported comparison operator."};
  NodeInputs level_input = single("series", {1}, Unit::ratio());
  // The port is filled, but with windows instead of a series, which must give the shape error and
  // not missing_input.
  NodeInputs windows = {{"left", NodeValue(Windows{series_on(test_axis(1), {1}), 1})}};
  // Where a row carries two faults, the expected error is the one met first: the missing right
  // input goes before the operator "x", and the missing level before the operator "bad".
  std::vector<Failure> failures = {
      {"missing left", Operation::and_, {}, {}, {"missing_input", "left"}},
      {"windows on left", Operation::or_, windows, {}, {"shape", "A numeric series is required."}},
      {"missing right before operator",
       Operation::compare,
       single("left", {1}),
       {{"operator", "x"}},
       {"missing_input", "right"}},
      {"operator unknown", Operation::compare, pair_of({1}, {1}), {{"operator", "eq"}}, bad_operator},
      {"operator missing with a level", Operation::compare_level, level_input, {{"level", 3}}, bad_operator},
      {"level before operator",
       Operation::compare_level,
       level_input,
       {{"operator", "bad"}},
       {"parameter", "Missing level."}},
      {"level as text",
       Operation::compare_level,
       level_input,
       {{"level", "3"}, {"operator", "gt"}},
       {"parameter", "Missing level."}},
      {"no series for not", Operation::not_, {}, {}, {"missing_input", "series"}},
  };
  for (const Failure& f : failures) {
    auto result = execute_condition(f.op, f.inputs, f.params);
    ASSERT_FALSE(result) << f.name;
    EXPECT_EQ(result.error(), f.error) << f.name;
  }
  // value_when needs two inputs; each of these calls supplies one and must be told the name of the
  // other.
  EXPECT_EQ(execute_memory(MemoryOp::value_when, single("series", {1}, Unit::ratio())).error(),
            (CodedError{"missing_input", "condition"}));
  EXPECT_EQ(execute_memory(MemoryOp::value_when, single("condition", {1})).error(),
            (CodedError{"missing_input", "series"}));
}

TEST(Memory, ValueWhenAndCandlesSince) {
  struct Case {
    Observed condition;
    Observed series;
    Observed value_when;
    Observed candles_since;
  };
  // The rows cover the wait for a first true, an unknown that clears the state until the next
  // true, and a true condition on an unknown value. In the last row candles_since counts from
  // candle 0, while value_when stays unknown until candle 2, where it takes 7.
  std::vector<Case> cases = {
      {{0, 1, 0, 0, 1}, {10, 11, 12, 13, 14}, {u, 11, 11, 11, 14}, {u, 0, 1, 2, 0}},
      {{1, u, 0, 1}, {5, 6, 7, 8}, {5, u, u, 8}, {0, u, u, 0}},
      {{1, 0, 1, 0}, {u, 6, 7, 8}, {u, u, 7, 7}, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    Alignment axis = test_axis(c.condition.size());
    NodeInputs inputs = {{"condition", NodeValue(series_on(axis, c.condition, Unit::signal()))},
                         {"series", NodeValue(series_on(axis, c.series))}};
    auto value = execute_memory(MemoryOp::value_when, inputs);
    auto since = execute_memory(MemoryOp::candles_since, inputs);
    ASSERT_TRUE(value && since);
    EXPECT_EQ(observed(*value), c.value_when);
    EXPECT_EQ(observed(*since), c.candles_since);
    EXPECT_EQ(value->series()->unit, Unit::price("USD"));
    EXPECT_EQ(since->series()->unit, Unit::ratio());
    // front() is an optional, so this asks whether the first count is known, not whether it is
    // nonzero: a leading 0 expects warmup 0, a leading unknown expects 1.
    EXPECT_EQ(since->series()->warmup, c.candles_since.front() ? 0u : 1u);
  }
}

TEST(ComparisonKinds, TablesInTheirOrder) {
  std::vector<Definition> conditions = comparison_definitions();
  std::vector<std::string> ids;
  for (const auto& d : conditions) ids.push_back(d.kind);
  // The order matters to the checks below, which index this table: 6 is cross_below, 7 is
  // cross_above_level and 8 is cross_below_level.
  EXPECT_EQ(ids, (std::vector<std::string>{"official.compare@1", "official.compare_level@1", "official.and@1",
                                           "official.or@1", "official.not@1", "official.cross_above@1",
                                           "official.cross_below@1", "official.cross_above_level@1",
                                           "official.cross_below_level@1"}));
  // Only the first 94 characters are compared, so text after them can change without failing the
  // test.
  EXPECT_EQ(conditions[7].docs.formula.substr(0, 94),
            "Cross(t) is true when series(t) > level(t) and series(t-1) <= level(t-1), and false otherwise.");
  // The crosses are compositions of steps, so these counts have to be updated when a step is added
  // or removed.
  EXPECT_EQ(conditions[6].body.composition()->steps.size(), 9u);
  EXPECT_EQ(conditions[8].body.composition()->steps.size(), 6u);
  EXPECT_EQ(memory_definitions()[1].output.unit, UnitRule::exact(Unit::ratio()));
}

}  // namespace
}  // namespace velmar::composition
