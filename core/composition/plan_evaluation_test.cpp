/*
 * Checks the evaluation of single definitions and of whole plans against values worked out by
 * hand. Small helpers turn lists of optional numbers into series on a test axis,
 * execute_definition or evaluate_plan runs them, and observed turns the result back into a list to
 * compare. The single-definition tests cover values, warmups and the exact error of each refusal.
 * The plan tests resolve a graph first and then move the plan into the walk, so a test that walks
 * the same graph again has to resolve it again.
 */
#include "composition/plan_evaluation.hpp"

#include <gtest/gtest.h>

#include "composition/definition_builders.hpp"
#include "composition/official_definitions.hpp"
#include "composition/sample.hpp"
#include "composition/testing/series_fixture.hpp"
#include "composition/world_series.hpp"

namespace velmar::composition {
namespace {

using testing::observed;
using testing::Observed;
using testing::series_of;
using testing::series_on;
using testing::test_axis;
// An unknown observation, short so that the tables of inputs and expected values stay readable.
constexpr std::nullopt_t u = std::nullopt;

// Built on the first call and then shared by the tests, which only read it.
const Registry& builtin() {
  static const Registry registry = build_registry().value();
  return registry;
}

// Both ports get series on one and the same axis, sized by the left list, so callers pass two
// lists of equal length.
NodeInputs pair_of(const Observed& left, const Observed& right) {
  Alignment axis = test_axis(left.size());
  return {{"left", NodeValue(series_on(axis, left))}, {"right", NodeValue(series_on(axis, right))}};
}
// The unit matters to the level crossings, which are given a ratio here; the other callers keep
// the default price.
NodeInputs one(const Observed& values, Unit unit = Unit::price("USD")) {
  return {{"series", NodeValue(series_of(values, std::move(unit)))}};
}

// One row per example, with warmup listed apart from the values because the two can differ: a gap
// in the input adds unknowns without lengthening the warmup.
TEST(ExecuteDefinition, DocumentedExamplesOfTheBuiltInKinds) {
  struct Case {
    const char* kind;
    NodeInputs inputs;
    ParamValues params;
    Observed expected;
    std::size_t warmup;
  };
  Alignment axis = test_axis(5);
  // The condition holds at indexes 1 and 4. So value_when is unknown at 0, holds 11 through index
  // 3 and takes 14 at 4, while candles_since counts 0, 1, 2 and starts again at 0.
  NodeInputs memory = {{"condition", NodeValue(series_on(axis, {0, 1, 0, 0, 1}, Unit::signal()))},
                       {"series", NodeValue(series_on(axis, {10, 11, 12, 13, 14}))}};
  // Some rows traced: the Wilder mean starts as (1 + 1 + 0) / 3 = 0.667, then gives (0.667 * 2 +
  // 2) / 3 = 1.111. The RSI row has mean gain 2/3 and mean loss 1/3 over its first three changes,
  // hence 66.67; without any change it is 50. A crossing needs the previous candle at or below the
  // other side, so 30 then 31 crosses level 30, and an unknown previous value leaves the answer
  // unknown. Division by 0 gives an unknown, not an error.
  std::vector<Case> cases = {
      {"official.price_difference@1", one({10, 11, 13, 12}), {}, {u, 1, 2, -1}, 1},
      {"official.sma@1", one({10, 11, 13, 12}), {{"period", 3}}, {u, u, 11.333333333333334, 12}, 2},
      {"official.sma@1", one({10, 11, 13}), {{"period", 1}}, {10, 11, 13}, 0},
      {"math.wilder_mean@1",
       one({1, 1, 0, 2, 1}),
       {{"period", 3}},
       {u, u, 0.6666666666666666, 1.1111111111111112, 1.074074074074074},
       2},
      // 200/3, 250/3 and 2900/33 as the smoothing computes them.
      {"official.rsi@1",
       one({1, 2, 3, 2, 4, 5}),
       {{"period", 3}},
       {u, u, u, 66.66666666666667, 83.33333333333334, 87.87878787878788},
       3},
      {"official.rsi@1", one({5, 5, 5, 5}), {{"period", 2}}, {u, u, 50, 50}, 2},
      {"official.cross_above@1", pair_of({1, 2, 4}, {3, 3, 3}), {}, {u, 0, 1}, 1},
      {"official.cross_above@1", pair_of({4, 2, 4}, {3, 3, 3}), {}, {u, 0, 1}, 1},
      // The warmup comes from the windows, not from the unknown.
      {"official.cross_above@1", pair_of({1, u, 4, 5}, {3, 3, 3, 3}), {}, {u, u, u, 0}, 1},
      {"official.cross_below@1", pair_of({4, 3, 1}, {2, 2, 2}), {}, {u, 0, 1}, 1},
      {"official.cross_above_level@1", one({25, 29, 31, 35}, Unit::ratio()), {{"level", 30}}, {u, 0, 1, 0}, 1},
      {"official.cross_above_level@1", one({30, 31}, Unit::ratio()), {{"level", 30}}, {u, 1}, 1},
      {"official.cross_below_level@1", one({35, 31, 29, 25}, Unit::ratio()), {{"level", 30}}, {u, 0, 1, 0}, 1},
      {"official.value_when@1", memory, {}, {u, 11, 11, 11, 14}, 1},
      {"official.candles_since@1", {{"condition", memory.at("condition")}}, {}, {u, 0, 1, 2, 0}, 1},
      {"official.ema@1", one({1, 2, 3, 4, 5}), {{"period", 3}}, {u, u, 2, 3, 4}, 2},
      {"official.divide@1", pair_of({110, 90}, {100, 0}), {}, {1.1, u}, 0},
      {"official.compare@1", pair_of({1, 2, 3}, {2, 2, 2}), {{"operator", "gt"}}, {0, 0, 1}, 0},
  };
  // A kind that fails to run ends the test here, since the lines after the assertion read the
  // result.
  for (const Case& c : cases) {
    auto result = execute_definition(builtin(), c.kind, c.inputs, c.params);
    ASSERT_TRUE(result) << c.kind << ": " << result.error();
    // Compared with == and no tolerance, which is why the expected numbers are written out to
    // their last digits.
    EXPECT_EQ(observed(*result), c.expected) << c.kind;
    EXPECT_EQ(result->series()->warmup, c.warmup) << c.kind;
  }
}

// Only the declared warmup of the left input is raised to 2; its values stay known from the first
// candle. The result must say 2 + 1 = 3, so the warmup is derived from the inputs' warmups and not
// counted from the values.
TEST(ExecuteDefinition, CrossingWarmupIsOneMoreThanTheInputs) {
  NodeInputs inputs = pair_of({1, 2, 4, 5}, {3, 3, 3, 3});
  Series left = *inputs.at("left").series();
  left.warmup = 2;
  inputs.at("left") = NodeValue(left);
  auto result = execute_definition(builtin(), "official.cross_above@1", inputs, {});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->series()->warmup, 3u);
}

// With a deviation of exactly 0, the z-score and the CCI have nothing to divide by and stay
// unknown, while percent B answers the middle of the band, 0.5. A leftover of 1 ulp would instead
// turn rounding noise into known values. The first two unknowns of each result are just the period
// of 3 filling up.
TEST(ExecuteDefinition, FlatWindowsOfInexactValuesHaveNoDeviation) {
  // The mean of 0.1, 0.1, 0.1 comes out 1 ulp above 0.1; the deviation is still exactly 0.
  Observed flat(3, 0.1);
  auto zscore = execute_definition(builtin(), "official.zscore@1", one(flat), {{"period", 3}});
  auto percent_b = execute_definition(builtin(), "official.bollinger_percent_b@1", one(flat), {{"period", 3}});
  // The message is built only when the assertion fails, so it reads the error of whichever result
  // has one.
  ASSERT_TRUE(zscore && percent_b) << (zscore ? percent_b.error() : zscore.error());
  EXPECT_EQ(observed(*zscore), (Observed{u, u, u}));
  EXPECT_EQ(observed(*percent_b), (Observed{u, u, 0.5}));
  Alignment axis = test_axis(3);
  // All four price columns are the same flat 0.1, so any price averaged from them is flat too.
  Observations prices(std::vector<double>(3, 0.1));
  Candles candles{
      Unit::price("USD"), axis, prices, prices, prices, prices, Observations(std::vector<double>(3, 1.0)), 0};
  auto cci = execute_definition(builtin(), "official.cci@1", {{"candles", NodeValue(candles)}}, {{"period", 3}});
  ASSERT_TRUE(cci) << cci.error();
  EXPECT_EQ(observed(*cci), (Observed{u, u, u}));
}

// A registry with one kind of each contract failure, beside the built-in kinds it uses.
Registry contract_registry() {
  // The official kinds are included so that the failure table can run built-in kinds and test
  // kinds through one registry.
  std::vector<Definition> kinds = official_definitions();
  // Abs itself copes with unknowns; making the port non-nullable moves the refusal to the input
  // check.
  Definition strict_input = primitive_definition("test.strict_abs@1", "Abs", {variable_port("series", Shape::series)},
                                                 Shape::series, Body{Primitive(Operation::abs)}, "|x|", "-1 -> 1");
  strict_input.inputs[0].nullable = false;
  // A lag of 1 turns 1, 2 into unknown, 1, so a body that works as intended still breaks an output
  // declared non-null.
  Definition strict_output = primitive_definition("test.strict_lag@1", "Lag", {variable_port("series", Shape::series)},
                                                  Shape::series, Body{Primitive(Operation::lag)}, "lag", "1 -> null");
  strict_output.params = {period_param_spec()};
  strict_output.output.nullable = false;
  // Abs keeps the unit of its input, so a price comes out where the definition promises a ratio.
  Definition wrong_unit = primitive_definition("test.wrong_unit@1", "Abs", {variable_port("series", Shape::series)},
                                               Shape::series, Body{Primitive(Operation::abs)}, "|x|", "-1 -> 1");
  wrong_unit.output.unit = UnitRule::exact(Unit::ratio());
  kinds.push_back(strict_input);
  kinds.push_back(strict_output);
  kinds.push_back(wrong_unit);
  return index_definitions(std::move(kinds)).value();
}

// Each row pins the whole error, code and message. The first row is wrong in two ways, an infinite
// value and a period of 0, and expects the complaint about the value: inputs are checked before
// params.
TEST(ExecuteDefinition, Failures) {
  struct Failure {
    const char* name;
    const char* kind;
    NodeInputs inputs;
    ParamValues params;
    CodedError error;
  };
  Registry registry = contract_registry();
  Series bad = series_of({1, 2});
  // Set after construction, so that the infinity is first met by the input check of the execution.
  bad.values.set(1, std::numeric_limits<double>::infinity());
  // A windows value assembled by hand with period 0, to reach the check on the value itself rather
  // than on a period param.
  NodeInputs windows_of_period_0 = {{"window", NodeValue(Windows{series_of({1}), 0})}};
  // The last row takes its expected error from infer_output with the same period, 100,001:
  // execution must pass on what inference reports, with nothing put in front.
  std::vector<Failure> failures = {
      {"input check first",
       "official.sma@1",
       {{"series", NodeValue(bad)}},
       {{"period", 0}},
       {"non_finite", "NaN and infinity are not valid observations."}},
      {"window period",
       "math.window_mean@1",
       windows_of_period_0,
       {},
       {"parameter", "Window period must be between 1 and 100,000."}},
      {"null into a strict port",
       "test.strict_abs@1",
       one({1, u}),
       {},
       {"missing_data", "series does not accept null observations."}},
      {"null out of a strict output",
       "test.strict_lag@1",
       one({1, 2}),
       {{"period", 1}},
       {"implementation_contract", "A non-null output returned missing values."}},
      {"unit outside the contract",
       "test.wrong_unit@1",
       one({-1}),
       {},
       {"implementation_contract", "test.wrong_unit@1 returned a value outside its declared contract."}},
      {"world series outside a run",
       "official.world_series@1",
       one({1}),
       {{"series", "eia.EMM_EPMR_PTE_NUS_DPG"}},
       {"world_data", "World data series only works inside a strategy run."}},
      {"nested step error as is",
       "official.rsi@1",
       one({1, 2, 3}),
       {{"period", 100'001}},
       infer_output(builtin(), "official.rsi@1", {{"series", NodeValue(series_of({1})).signature()}},
                    {{"period", 100'001}})
           .error()},
  };
  for (const Failure& f : failures) {
    auto result = execute_definition(registry, f.kind, f.inputs, f.params);
    ASSERT_FALSE(result) << f.name;
    EXPECT_EQ(result.error(), f.error) << f.name;
  }
  // Only the code is pinned here, so the wording of this message can change without breaking the
  // test.
  auto back = execute_definition(registry, "official.back_to_run_timeframe@1", one({1}), {});
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().code, "timeframe");
}

// A daily value may be seen only once its day has closed, otherwise a run would read the future.
TEST(AlignToRun, DailyValuesReachTheHourThatClosesAtMidnight) {
  constexpr std::int64_t kHour = 3'600'000;
  // Two days of hours from midnight; daily values 7 and 8.
  Alignment hours = test_axis(48, 3600);
  // The axis step is given in seconds, but the candle lengths passed to align_to_run_values are in
  // milliseconds.
  Series daily = series_on(test_axis(2, 86'400), {7, 8});
  Observations aligned = align_to_run_values(hours.timestamps(), daily, 24 * kHour, kHour);
  // Hour 23 closes at 24:00 together with the first day, so hours 0 to 22 are unknown, hours 23 to
  // 46 read 7, and hour 47, closing with the second day, reads 8: 23 + 24 + 1 = 48.
  Observed expected(23, u);
  expected.insert(expected.end(), 24, 7.0);
  expected.push_back(8);
  EXPECT_EQ(observed(aligned), expected);
  // Equal candles map onto themselves.
  Series same = series_on(hours, Observed(48, 1.0));
  EXPECT_EQ(observed(align_to_run_values(hours.timestamps(), same, kHour, kHour)), Observed(48, 1.0));
}

// Inputs map a port id to the id of the instance that feeds it; sources leave them empty.
NodeInstance node(std::string id, std::string kind, std::map<std::string, std::string, std::less<>> inputs = {},
                  ParamValues params = {}) {
  return NodeInstance{std::move(id), std::move(kind), std::move(inputs), std::move(params)};
}

TEST(EvaluatePlan, BoundSourcesAndASmallStrategy) {
  Series closes = series_of({1, 2, 3, 2, 4, 5, 4, 6});
  std::vector<NodeInstance> graph = {
      node("close", "official.price_series@1"),
      node("rsi", "official.rsi@1", {{"series", "close"}}, {{"period", 3}}),
      node("sma", "official.sma@1", {{"series", "close"}}, {{"period", 2}}),
      node("oversold", "official.compare_level@1", {{"series", "rsi"}}, {{"level", 90}, {"operator", "lt"}}),
      node("up", "official.cross_above@1", {{"left", "close"}, {"right", "sma"}}),
      node("entry", "official.and@1", {{"left", "oversold"}, {"right", "up"}}),
  };
  // Binding a value to the id of a source makes the walk use it in place of the source's sample.
  ExecutionPlan plan = resolve_graph(builtin(), graph, true, {{"close", NodeValue(closes)}}).value();
  auto values = evaluate_plan(std::move(plan));
  ASSERT_TRUE(values) << values.error();
  EXPECT_EQ(values->size(), 6u);
  EXPECT_EQ(values->at("close"), NodeValue(closes));
  EXPECT_EQ(observed(values->at("rsi")), (Observed{u, u, u, 66.66666666666667, 83.33333333333334, 87.87878787878788,
                                                   62.365591397849464, 79.88505747126437}));
  // The close rises above its 2-candle mean at index 4 (4 over 3, after 2 under 2.5) and at index
  // 7 (6 over 5, after 4 under 4.5), with the RSI under 90 both times. At index 2 the crossing is
  // already a known 0 but the RSI is unknown, and the "and" stays unknown.
  EXPECT_EQ(observed(values->at("entry")), (Observed{u, u, u, 0, 1, 0, 0, 1}));
}

// Kept values come out as a full walk gives them, and nothing else does; a value read twice, once on
// two ports of one reader, lasts until its last reader, through back to run too; an instance that
// nothing reads still runs, and its failure still ends the walk.
TEST(EvaluatePlan, KeptValuesAlone) {
  Alignment hours = test_axis(72, 3600);
  Series closes = series_on(hours, Observed(72, 10.0));
  std::vector<NodeInstance> graph = {
      node("close", "official.price_series@1"),
      node("daily", "official.to_timeframe@1", {{"series", "close"}}, {{"timeframe", "1d"}}),
      node("back", "official.back_to_run_timeframe@1", {{"series", "daily"}}),
      node("diff", "math.subtract@1", {{"left", "close"}, {"right", "close"}}),
      node("rsi", "official.rsi@1", {{"series", "close"}}, {{"period", 3}}),
      node("oversold", "official.compare_level@1", {{"series", "rsi"}}, {{"level", 90}, {"operator", "lt"}}),
      node("sma", "official.sma@1", {{"series", "diff"}}, {{"period", 2}}),
  };
  // evaluate_plan consumes its plan, so each walk gets a freshly resolved one.
  auto plan = [&] { return resolve_graph(builtin(), graph, true, {{"close", NodeValue(closes)}}).value(); };
  const ValueMap all = evaluate_plan(plan()).value();
  // The sets cover a final value, a mix with an id that names no instance, a source that others
  // also read, and nothing at all, which must give an empty map and still succeed.
  for (const InstanceIds& kept : {InstanceIds{"oversold"}, InstanceIds{"back", "rsi", "nowhere"},
                                  InstanceIds{"close", "sma"}, InstanceIds{}}) {
    auto values = evaluate_plan(plan(), kept);
    ASSERT_TRUE(values) << values.error();
    ValueMap expected;
    for (const std::string& id : kept) {
      if (all.contains(id)) expected.emplace(id, all.at(id));
    }
    EXPECT_EQ(*values, expected);
  }

  std::vector<NodeInstance> overflow = {node("close", "official.price_series@1"),
                                        node("sma", "official.sma@1", {{"series", "close"}}, {{"period", 2}})};
  // Two of these add up to 2e308, beyond the largest double of about 1.8e308, so the rolling sum
  // of period 2 overflows although every input is finite.
  Series big = series_of({1e308, 1e308, 1e308});
  auto failed = evaluate_plan(resolve_graph(builtin(), overflow, true, {{"close", NodeValue(big)}}).value(), {"close"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "numeric_overflow");
}

// With nothing bound, the source must give exactly the sample series of the instrument named in
// its params.
TEST(EvaluatePlan, UnboundSourcesComputeTheirSample) {
  std::vector<NodeInstance> graph = {node("close", "official.price_series@1", {}, {{"instrument", "SAMPLE:BETA"}})};
  auto values = evaluate_plan(resolve_graph_unbound(builtin(), graph, true).value());
  ASSERT_TRUE(values) << values.error();
  EXPECT_EQ(values->at("close"), NodeValue(sample_price_series("SAMPLE:BETA").value()));
}

TEST(EvaluatePlan, Refusals) {
  // The right port of the subtraction is left unwired. Passing false lets such a graph resolve, so
  // the refusal comes from evaluate_plan, and it concerns the whole plan, so no instance id stands
  // in front.
  std::vector<NodeInstance> half = {node("close", "official.price_series@1"),
                                    node("diff", "math.subtract@1", {{"left", "close"}})};
  EXPECT_EQ(evaluate_plan(resolve_graph_unbound(builtin(), half, false).value()).error(),
            (CodedError{"missing_input", "Incomplete graphs cannot execute."}));

  // The graph is complete, but its plan is never given world series, so the walk fails at that
  // instance and names it.
  std::vector<NodeInstance> world = {
      node("close", "official.price_series@1"),
      node("gas", "official.world_series@1", {{"series", "close"}}, {{"series", "eia.EMM_EPMR_PTE_NUS_DPG"}})};
  EXPECT_EQ(evaluate_plan(resolve_graph_unbound(builtin(), world, true).value()).error(),
            (CodedError{"world_data",
                        "gas: US gasoline, regular, weekly retail has values only in Engine runs, read from the World "
                        "data saved on this PC."}));

  // A failure inside a composite body carries the instance id and no step id.
  Series big = series_of({1e308, 1e308, 1e308});
  std::vector<NodeInstance> overflow = {node("close", "official.price_series@1"),
                                        node("sma", "official.sma@1", {{"series", "close"}}, {{"period", 2}})};
  auto failed = evaluate_plan(resolve_graph(builtin(), overflow, true, {{"close", NodeValue(big)}}).value());
  EXPECT_EQ(failed.error(),
            (CodedError{"numeric_overflow", "sma: A rolling sum overflowed. No non-finite output was produced."}));
}

TEST(EvaluatePlan, WorldSeriesAndBackToRun) {
  constexpr std::int64_t kDay = 86'400'000;
  Alignment hours = test_axis(72, 3600);
  Series closes = series_on(hours, Observed(72, 10.0));
  // On the world series node, "series" is both an input port, wired to the close, and a param that
  // picks the data; the two live in separate maps.
  std::vector<NodeInstance> graph = {
      node("close", "official.price_series@1"),
      node("daily", "official.to_timeframe@1", {{"series", "close"}}, {{"timeframe", "1d"}}),
      node("back", "official.back_to_run_timeframe@1", {{"series", "daily"}}),
      node("gas", "official.world_series@1", {{"series", "close"}}, {{"series", "eia.EMM_EPMR_PTE_NUS_DPG"}})};
  ExecutionPlan plan = resolve_graph(builtin(), graph, true, {{"close", NodeValue(closes)}}).value();
  WorldSeriesInput gas{{{0, 3.5}}, 3 * kDay};
  auto values = evaluate_plan(std::move(plan).with_world_series({{"eia.EMM_EPMR_PTE_NUS_DPG", gas}}));
  ASSERT_TRUE(values) << values.error();
  const Series& back = *values->at("back").series();
  EXPECT_TRUE(back.alignment == hours);
  // The first day closes with hour 23, so 23 hours pass before the daily value is back on the run
  // axis.
  EXPECT_EQ(back.warmup, 23u);
  EXPECT_EQ(back.values.at(23), 10.0);
  const Series& placed = *values->at("gas").series();
  EXPECT_EQ(placed.unit, Unit::measure("US dollars per gallon"));
  // Calling the placement directly with the run's timestamps and a one-hour candle must give the
  // same values as the walk.
  EXPECT_EQ(placed.values,
            place_world_values(hours.timestamps(), 3'600'000, gas, *world_series_entry("eia.EMM_EPMR_PTE_NUS_DPG")));
  // Here the warmup follows the data: it is the count of unknowns before the first placed value.
  EXPECT_EQ(placed.warmup, placed.values.leading_unknown());

  // The same kind of input with the later observation first; the walk must refuse it rather than
  // sort it.
  WorldSeriesInput unordered{{{kDay, 3.5}, {0, 3.4}}, 3 * kDay};
  ExecutionPlan again = resolve_graph(builtin(), graph, true, {{"close", NodeValue(closes)}}).value();
  auto refused = evaluate_plan(std::move(again).with_world_series({{"eia.EMM_EPMR_PTE_NUS_DPG", unordered}}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "world_data");
  EXPECT_TRUE(refused.error().message.starts_with("gas: ")) << refused.error();
}

}  // namespace
}  // namespace velmar::composition
