// The documented worked examples of the math, moving average, momentum and volatility kinds,
// evaluated through `execute_definition` over the built registry.
#include <gtest/gtest.h>

#include <cmath>

#include "composition/official_definitions.hpp"
#include "composition/plan_evaluation.hpp"
#include "composition/testing/series_fixture.hpp"

namespace velmar::composition {
namespace {

using nlohmann::json;
using testing::Observed;
using testing::observed;
// Lets the table write a missing observation as `null`; it converts to an empty optional inside an
// `Observed` list.
constexpr std::nullopt_t null = std::nullopt;

// One table row, filled positionally, so the field order is part of the table's format. A row that
// sets `window` has to spell out its tolerance first, as in `0, 8`.
struct Example {
  const char* kind;
  std::vector<std::pair<std::string, Observed>> inputs;
  ParamValues params;
  // Needs one entry per input observation, with null exactly where the result must be unknown.
  Observed expected;
  // Rows compared to the documented decimals rather than to the exact double.
  double tolerance = 0;
  // The period of the windows on a `window` port.
  std::uint32_t window = 0;
};

// Both ends are included: rising(1, 3) gives 1, 2, 3. When `from` exceeds `to`, the list is empty.
Observed rising(int from, int to) {
  Observed out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

// Spells out the warmup before the first result: nulls(7, {2}) is seven nulls and then 2, eight
// entries to match eight prices. With an empty `then`, as in nulls(6, {}), the whole output must
// stay unknown.
Observed nulls(std::size_t n, Observed then) {
  Observed out(n, null);
  out.insert(out.end(), then.begin(), then.end());
  return out;
}

// Chosen for round results. The mean is 40 / 8 = 5 and the squared deviations sum to 32, so the
// population deviation is sqrt(32 / 8) = 2. With two deviations the bands are 9 and 1, and the
// bandwidth is 100 * 8 / 5 = 160. The last price, 9, lies on the upper band, which gives a percent
// b of 1 and a z-score of (9 - 5) / 2 = 2.
const Observed kDeviationPrices = {2, 4, 4, 4, 5, 5, 7, 9};

// Several rows fix what happens when a denominator is zero, and the kinds differ: divide gives
// null, balance gives 0, a flat range position gives 0.5, cmo on constant prices gives 0, while
// tsi and zscore on constant prices stay null. Expected values such as 10.000000000000009 are the
// exact doubles of the calculation, so reordering its arithmetic can fail a row even when the
// mathematics is unchanged.
std::vector<Example> examples() {
  // Makes the two log returns of 100, up, 100 equal to +0.01 and -0.01. Their mean is 0 and their
  // population deviation 0.01, which annualizes to 0.01 * sqrt(365) * 100, about 19.105.
  const double up = 100 * std::exp(0.01);
  return {
      // Window math kinds.
      {"math.exponential_mean@1", {{"series", rising(1, 5)}}, {{"period", 3}}, {null, null, 2, 3, 4}},
      {"math.weighted_mean@1", {{"series", {1, 2, 4}}}, {{"period", 2}}, {null, 5.0 / 3, 10.0 / 3}},
      {"math.lag@1", {{"series", {1, 2, 3}}}, {{"period", 1}}, {null, 1, 2}},
      {"math.scale@1", {{"series", {1, 2}}}, {{"factor", 2}}, {2, 4}},
      {"math.scale@1", {{"series", {1, 2}}}, {}, {1, 2}},
      {"math.abs@1", {{"series", {-2, 3}}}, {}, {2, 3}},
      {"math.add@1", {{"left", {1, 2}}, {"right", {3, 4}}}, {}, {4, 6}},
      {"math.divide@1", {{"left", {1, 4}}, {"right", {2, 0}}}, {}, {0.5, null}},
      {"math.percent_change@1",
       {{"left", {110, 90}}, {"right", {100, 100}}},
       {},
       {10.000000000000009, -9.999999999999998}},
      {"math.balance@1", {{"left", {3, 0}}, {"right", {1, 0}}}, {}, {50, 0}},
      {"math.range_position@1", {{"value", {15, 3}}, {"low", {10, 3}}, {"high", {20, 3}}}, {}, {0.5, 0.5}},
      {"math.log_return@1", {{"series", {100, 110}}}, {}, {null, 0.0953101798}, 1e-10},
      {"math.window_stdev@1", {{"window", kDeviationPrices}}, {}, nulls(7, {2}), 0, 8},
      {"math.window_max@1", {{"window", {1, 3, 2}}}, {}, {null, 3, 3}, 0, 2},
      {"math.window_min@1", {{"window", {1, 3, 2}}}, {}, {null, 1, 2}, 0, 2},
      {"math.window_linreg_end@1", {{"window", {1, 2, 4}}}, {}, {null, null, 23.0 / 6}, 0, 3},
      {"math.window_linreg_slope@1", {{"window", {1, 2, 4}}}, {}, {null, null, 1.5}, 0, 3},
      // Moving averages and the closing kinds.
      {"official.ema@1", {{"series", rising(1, 5)}}, {{"period", 3}}, {null, null, 2, 3, 4}},
      {"official.wma@1", {{"series", {1, 2, 4}}}, {{"period", 2}}, {null, 5.0 / 3, 10.0 / 3}},
      {"official.smma@1",
       {{"series", {1, 1, 0, 2, 1}}},
       {{"period", 3}},
       {null, null, 2.0 / 3, 10.0 / 9, 29.0 / 27},
       1e-15},
      {"official.dema@1", {{"series", rising(1, 6)}}, {{"period", 2}}, {null, null, 3, 4, 5, 6}},
      {"official.tema@1", {{"series", rising(1, 8)}}, {{"period", 2}}, nulls(3, rising(4, 8))},
      {"official.hma@1", {{"series", rising(1, 8)}}, {{"period", 4}}, nulls(4, rising(5, 8))},
      {"official.trima@1", {{"series", rising(1, 5)}}, {{"period", 4}}, {null, null, null, 2.5, 3.5}},
      {"official.kama@1",
       {{"series", {1, 2, 3}}},
       {{"period", 2}, {"fast", 2}, {"slow", 30}},
       {null, null, 2.444444444444444}},
      {"official.shift@1", {{"series", {10, 11, 13}}}, {{"period", 1}}, {null, 10, 11}},
      {"official.rising@1", {{"series", {1, 2, 3, 3}}}, {{"period", 2}}, {null, null, 1, 0}},
      {"official.falling@1", {{"series", {3, 2, 1, 1}}}, {{"period", 2}}, {null, null, 1, 0}},
      // Momentum and oscillators.
      {"official.macd@1", {{"series", rising(1, 5)}}, {{"fast", 2}, {"slow", 3}}, {null, null, 0.5, 0.5, 0.5}},
      {"official.macd_signal@1",
       {{"series", rising(1, 6)}},
       {{"fast", 2}, {"slow", 3}, {"signal", 2}},
       nulls(3, {0.5, 0.5, 0.5})},
      {"official.macd_histogram@1",
       {{"series", rising(1, 6)}},
       {{"fast", 2}, {"slow", 3}, {"signal", 2}},
       nulls(3, {0, 0, 0})},
      {"official.ppo@1", {{"series", {95, 105}}}, {{"fast", 1}, {"slow", 2}}, {null, 5.000000000000004}},
      {"official.trix@1", {{"series", {100, 101}}}, {{"period", 1}}, {null, 1.0000000000000009}},
      {"official.momentum@1", {{"series", {10, 11, 13}}}, {{"period", 2}}, {null, null, 3}},
      {"official.roc@1", {{"series", {100, 105, 110}}}, {{"period", 2}}, {null, null, 10.000000000000009}},
      {"official.cmo@1", {{"series", {1, 2, 3, 2}}}, {{"period", 3}}, {null, null, null, 33.3333333333}, 1e-10},
      {"official.cmo@1", {{"series", {5, 5, 5, 5}}}, {{"period", 3}}, {null, null, null, 0}},
      {"official.tsi@1", {{"series", rising(1, 7)}}, {{"long", 3}, {"short", 2}}, nulls(4, {100, 100, 100})},
      {"official.tsi@1", {{"series", {4, 4, 4, 4, 4, 4}}}, {{"long", 3}, {"short", 2}}, nulls(6, {})},
      {"official.coppock@1",
       {{"series", {100, 101, 102.01}}},
       {{"long", 2}, {"short", 1}, {"smoothing", 1}},
       {null, null, 3.01},
       1e-12},
      {"official.stoch_rsi@1",
       {{"series", rising(1, 8)}},
       {{"rsi_period", 2}, {"stoch_period", 2}, {"smooth", 1}},
       nulls(3, {50, 50, 50, 50, 50})},
      // Volatility and statistics.
      {"official.stdev@1", {{"series", kDeviationPrices}}, {{"period", 8}}, nulls(7, {2})},
      {"official.bollinger_upper@1", {{"series", kDeviationPrices}}, {{"period", 8}, {"deviations", 2}}, nulls(7, {9})},
      {"official.bollinger_lower@1", {{"series", kDeviationPrices}}, {{"period", 8}, {"deviations", 2}}, nulls(7, {1})},
      {"official.bollinger_percent_b@1",
       {{"series", kDeviationPrices}},
       {{"period", 8}, {"deviations", 2}},
       nulls(7, {1})},
      {"official.bollinger_percent_b@1", {{"series", {3, 3, 3}}}, {{"period", 2}}, {null, 0.5, 0.5}},
      {"official.bollinger_bandwidth@1",
       {{"series", kDeviationPrices}},
       {{"period", 8}, {"deviations", 2}},
       nulls(7, {160})},
      {"official.zscore@1", {{"series", kDeviationPrices}}, {{"period", 8}}, nulls(7, {2})},
      {"official.zscore@1", {{"series", {0.1, 0.1, 0.1}}}, {{"period", 3}}, {null, null, null}},
      {"official.highest@1", {{"series", {1, 3, 2}}}, {{"period", 2}}, {null, 3, 3}},
      {"official.lowest@1", {{"series", {1, 3, 2}}}, {{"period", 1}}, {1, 3, 2}},
      {"official.linreg@1", {{"series", {1, 2, 4}}}, {{"period", 3}}, {null, null, 23.0 / 6}},
      {"official.linreg_slope@1", {{"series", {1, 2, 4}}}, {{"period", 3}}, {null, null, 1.5}},
      {"official.historical_volatility@1",
       {{"series", {100, up, 100}}},
       {{"period", 2}},
       {null, null, 19.1049731745},
       1e-8},
  };
}

// Puts every port of the row on the one axis passed in, so the values of its ports line up by
// index.
NodeInputs inputs_of(const Example& e, const Alignment& axis) {
  NodeInputs inputs;
  for (const auto& [port, values] : e.inputs) {
    Series series = testing::series_on(axis, values);
    // A period of 0 marks a plain series row. Any other value wraps every port of the row as
    // windows, so such a row can't mix windows with plain series.
    if (e.window > 0) {
      inputs.emplace(port, NodeValue(Windows{std::move(series), e.window}));
    } else {
      inputs.emplace(port, NodeValue(std::move(series)));
    }
  }
  return inputs;
}

// The ASSERT macros return from this function only, so after a mismatch the calling loop still
// goes on to the next row.
void expect_near(const Observed& actual, const Observed& expected, double tolerance, const std::string& name) {
  // Must come first, because the loop indexes both lists by the size of `actual`.
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // Compares known against unknown before any value is read; past this line both entries are
    // known or both are null.
    ASSERT_EQ(actual[i].has_value(), expected[i].has_value()) << name << " at " << i;
    if (!actual[i]) continue;
    // Zero asks for equality of the doubles, not for a very small tolerance.
    if (tolerance == 0) {
      EXPECT_EQ(*actual[i], *expected[i]) << name << " at " << i;
    } else {
      EXPECT_NEAR(*actual[i], *expected[i], tolerance) << name << " at " << i;
    }
  }
}

// Runs each row as its own execution against one shared registry, with the kind as the label of
// any failure.
TEST(IndicatorExamples, DocumentedExamplesThroughTheDefinitions) {
  Registry registry = build_registry().value();
  for (const Example& e : examples()) {
    // The axis takes its length from the first port, so the other ports of a row need lists of the
    // same length. The step matters too: the historical volatility row expects the annualization
    // of daily candles.
    Alignment axis = testing::test_axis(e.inputs.front().second.size(), 86'400);
    auto value = execute_definition(registry, e.kind, inputs_of(e, axis), e.params);
    // Guards the dereference below. Being in the test body, a failure here ends the whole test and
    // the remaining rows don't run.
    ASSERT_TRUE(value) << e.kind << ": " << value.error();
    expect_near(observed(*value), e.expected, e.tolerance, e.kind);
  }
}

// Checks the annualizing step alone on a single observation: 0.01 * sqrt(365) * 100 =
// 19.1049731745, the figure the historical volatility row reaches from prices.
TEST(IndicatorExamples, AnnualizedVolatilityOfDailyCandles) {
  Registry registry = build_registry().value();
  auto value =
      execute_definition(registry, "math.annualize_volatility@1",
                         {{"series", NodeValue(testing::series_on(testing::test_axis(1, 86'400), {0.01}))}}, {});
  // The expected value is rounded to ten decimals, hence the tolerance.
  EXPECT_NEAR(observed(value.value())[0].value(), 19.1049731745, 1e-10);
}

// Looks at output units only, never at values. Parameters are left empty, so every kind runs on
// its defaults.
TEST(IndicatorExamples, RatioKindsReportRatioWhateverThePriceUnit) {
  Registry registry = build_registry().value();
  NodeInputs inputs = {{"series", NodeValue(testing::series_of(rising(1, 40)))}};
  for (const char* kind : {"official.ppo@1", "official.trix@1", "official.roc@1", "official.cmo@1", "official.tsi@1",
                           "official.coppock@1", "official.stoch_rsi@1"}) {
    EXPECT_EQ(execute_definition(registry, kind, inputs, {}).value().series()->unit, Unit::ratio()) << kind;
  }
  // These kinds are differences of prices or averages of such differences, so the result keeps the
  // input's unit, here USD, where the kinds above divide it away.
  for (const char* kind :
       {"official.macd@1", "official.macd_signal@1", "official.macd_histogram@1", "official.momentum@1"}) {
    EXPECT_EQ(execute_definition(registry, kind, inputs, {}).value().series()->unit, Unit::price("USD")) << kind;
  }
}

}  // namespace
}  // namespace velmar::composition
