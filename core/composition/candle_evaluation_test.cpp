/*
 * Checks the candle operations and resampling against hand-worked numbers. Most tests are tables:
 * each row names an operation, its bars or inputs and its parameters, and a loop runs
 * execute_candle_op and compares the outcome. Values are compared exactly, so some expected
 * numbers carry their rounding error. Other tests pin units, warm-up, restarts, displacement,
 * error texts and overflow. The resampling tests share one set of hourly candles whose prices
 * encode the hour, so that each daily figure shows which candle it came from.
 */
#include "composition/candle_evaluation.hpp"

#include <gtest/gtest.h>

#include "composition/testing/candle_fixture.hpp"

namespace velmar::composition {
namespace {

using nlohmann::json;
using testing::Bar;
using testing::Bars;
using testing::candle_inputs;
using testing::candles_of;
using testing::flat_bar;
using testing::Observed;
using testing::observed;
// Marks a missing candle in the bars and an unknown value in the expected results.
constexpr std::nullopt_t null = std::nullopt;

struct Example {
  const char* name;
  CandleOp op;
  Bars bars;
  ParamValues params;
  // One entry per bar. Null covers both an unfilled window and a result that is undefined, such as
  // a volume-weighted mean without volume.
  Observed expected;
};

// The documented worked examples and edge cases, one row each.
std::vector<Example> examples() {
  // Open 10, high 14, low 8, close 12: hl2 is 22 / 2 = 11, hlc3 is 34 / 3 and ohlc4 is 44 / 4 =
  // 11.
  const Bar hlc{10, 14, 8, 12, 1};
  // Some rows worked out. Supertrend: 100 + 3 × 2 = 106, and the later close of 109 above that
  // band turns the signal to 1. MFI: a rise with flow 15 × 20 = 300 against a fall with 10 × 10 =
  // 100 gives 300 / 400, or 75. A/D line: a close at the high adds the volume 5, one at the low
  // takes away 2, a flat bar adds 0. OBV and VWAP restart after a missing candle: VWAP then gives
  // 30, not (70 + 30) / 5 = 20.
  return {
      {"high field", CandleOp::field, {hlc}, {{"field", "high"}}, {14}},
      {"median field", CandleOp::field, {hlc}, {{"field", "hl2"}}, {11}},
      {"typical field", CandleOp::field, {hlc}, {{"field", "hlc3"}}, {34.0 / 3}},
      {"average field", CandleOp::field, {hlc}, {{"field", "ohlc4"}}, {11}},
      {"absent field reads the close", CandleOp::field, {hlc}, {}, {12}},
      {"volume", CandleOp::volume, {Bar{1, 1, 1, 1, 2.5}}, {}, {2.5}},
      {"true range", CandleOp::true_range, {flat_bar(9), Bar{11, 12, 10, 11, 1}}, {}, {0, 3}},
      {"natr", CandleOp::natr, {Bar{100, 101, 99, 100, 1}}, {{"period", 1}}, {2}},
      {"donchian upper",
       CandleOp::donchian_upper,
       {Bar{4, 5, 3, 4, 1}, Bar{4, 7, 1, 4, 1}, Bar{4, 6, 2, 4, 1}},
       {{"period", 2}},
       {null, 7, 7}},
      {"donchian lower",
       CandleOp::donchian_lower,
       {Bar{4, 5, 3, 4, 1}, Bar{4, 7, 1, 4, 1}, Bar{4, 6, 2, 4, 1}},
       {{"period", 2}},
       {null, 1, 1}},
      {"donchian middle",
       CandleOp::donchian_middle,
       {Bar{4, 5, 3, 4, 1}, Bar{4, 7, 1, 4, 1}},
       {{"period", 2}},
       {null, 4}},
      {"flat stochastic",
       CandleOp::stochastic_k,
       Bars(3, flat_bar(5)),
       {{"period", 3}, {"k_smoothing", 1}},
       {null, null, 50}},
      {"stochastic %D",
       CandleOp::stochastic_d,
       {Bar{14, 20, 10, 14, 1}, Bar{15, 20, 10, 15, 1}, Bar{16, 20, 10, 16, 1}},
       {{"period", 1}, {"k_smoothing", 1}, {"d_period", 3}},
       {null, null, 50}},
      {"williams %R", CandleOp::williams_r, {Bar{18, 20, 10, 18, 1}}, {{"period", 1}}, {-20}},
      {"cci",
       CandleOp::cci,
       {flat_bar(1), flat_bar(2), flat_bar(3)},
       {{"period", 3}},
       {null, null, 100.00000000000001}},
      {"flat cci is unknown", CandleOp::cci, Bars(3, flat_bar(0.1)), {{"period", 3}}, {null, null, null}},
      {"awesome",
       CandleOp::awesome,
       {flat_bar(1), flat_bar(2), flat_bar(3), flat_bar(4)},
       {{"fast", 1}, {"slow", 3}},
       {null, null, 1, 1}},
      {"keltner upper",
       CandleOp::keltner_upper,
       {Bar{100, 101, 99, 100, 1}},
       {{"period", 1}, {"multiplier", 2}, {"atr_period", 1}},
       {104}},
      {"keltner lower",
       CandleOp::keltner_lower,
       {Bar{100, 101, 99, 100, 1}},
       {{"period", 1}, {"multiplier", 2}, {"atr_period", 1}},
       {96}},
      {"supertrend", CandleOp::supertrend, {Bar{100, 101, 99, 100, 1}}, {{"atr_period", 1}, {"factor", 3}}, {106}},
      {"supertrend up starts false",
       CandleOp::supertrend_up,
       {Bar{100, 101, 99, 100, 1}, Bar{100, 101, 99, 100, 1}, Bar{109, 110, 108, 109, 1}},
       {{"atr_period", 2}, {"factor", 3}},
       {null, 0, 1}},
      {"obv",
       CandleOp::obv,
       {flat_bar(10, 5), flat_bar(11, 3), flat_bar(10, 2), null, flat_bar(12, 4)},
       {},
       {0, 3, 1, null, 0}},
      {"a/d line", CandleOp::ad_line, {Bar{11, 12, 10, 12, 5}, Bar{11, 12, 10, 10, 2}, flat_bar(3, 9)}, {}, {5, 3, 3}},
      {"mfi", CandleOp::mfi, {flat_bar(10, 1), flat_bar(15, 20), flat_bar(10, 10)}, {{"period", 2}}, {null, null, 75}},
      {"mfi without flow", CandleOp::mfi, Bars(4, flat_bar(10)), {{"period", 2}}, {null, null, 50, 50}},
      // 1.38 * 100 / 1.38 rounds to 100.00000000000001.
      {"mfi without negative flow is 100", CandleOp::mfi, {flat_bar(1, 1), flat_bar(1.38, 1)}, {{"period", 1}},
       {null, 100}},
      {"vwma", CandleOp::vwma, {flat_bar(10, 1), flat_bar(20, 3)}, {{"period", 2}}, {null, 17.5}},
      {"vwma without volume", CandleOp::vwma, {flat_bar(10, 0), flat_bar(20, 0)}, {{"period", 2}}, {null, null}},
      {"cmf at the highs", CandleOp::cmf, {Bar{9, 12, 10, 12, 5}, Bar{9, 13, 10, 13, 2}}, {{"period", 2}}, {null, 1}},
      {"vwap", CandleOp::vwap, {flat_bar(10, 1), flat_bar(20, 3), null, flat_bar(30, 1)}, {}, {10, 17.5, null, 30}},
      {"vwap before volume", CandleOp::vwap, {flat_bar(10, 0), flat_bar(20, 2)}, {}, {null, 20}},
  };
}

TEST(CandleEvaluation, WorkedExamples) {
  for (const Example& e : examples()) {
    auto value = execute_candle_op(e.op, candle_inputs(candles_of(e.bars)), e.params);
    // Stops at the first failed row, since the next line dereferences the result. A mere mismatch
    // there lets the remaining rows run.
    ASSERT_TRUE(value) << e.name << ": " << value.error();
    EXPECT_EQ(observed(*value), e.expected) << e.name;
  }
}

TEST(CandleEvaluation, UnitsAndWarmup) {
  Candles c = candles_of(Bars(4, flat_bar(10)));
  // Set by hand although all four bars are known, to show how a result combines the input's
  // warm-up with its own.
  c.warmup = 3;
  struct Case {
    CandleOp op;
    ParamValues params;
    Unit unit;
    std::size_t warmup;
  };
  // The expected warm-up is the larger of the input's 3 and the result's own leading unknowns. A
  // Donchian period of 2 has one unknown, so 3 stands; CCI on flat prices is unknown for all 4
  // candles, so it is 4.
  const std::vector<Case> cases = {
      {CandleOp::field, {}, Unit::price("USD"), 3},
      {CandleOp::volume, {}, Unit::quantity(), 3},
      {CandleOp::cci, {{"period", 2}}, Unit::ratio(), 4},
      {CandleOp::supertrend_up, {{"atr_period", 1}, {"factor", 3}}, Unit::signal(), 3},
      {CandleOp::obv, {}, Unit::quantity(), 3},
      {CandleOp::donchian_upper, {{"period", 2}}, Unit::price("USD"), 3},
  };
  for (const Case& k : cases) {
    Series s = execute_candle_op(k.op, candle_inputs(c), k.params).value().series()[0];
    EXPECT_EQ(s.unit, k.unit) << sub_operation_name(k.op);
    EXPECT_EQ(s.warmup, k.warmup) << sub_operation_name(k.op);
    EXPECT_EQ(s.alignment, c.alignment);
  }
}

TEST(CandleEvaluation, VwapRestartsOnEachUtcDay) {
  Bars bars = {flat_bar(10, 1), flat_bar(20, 3), flat_bar(40, 1), flat_bar(20, 1)};
  // Opens at 22:00, 23:00, then 00:00 and 01:00 of the next day.
  Candles c = testing::candles_on(testing::test_axis(4, 3600, 22 * 3'600'000), bars);
  // The second day starts over at 40, then (40 + 20) / 2 = 30. Totals carried across midnight
  // would give (70 + 40) / 5 = 22 for the third candle.
  EXPECT_EQ(observed(execute_candle_op(CandleOp::vwap, candle_inputs(c), {}).value()), (Observed{10, 17.5, 40, 30}));
}

TEST(CandleEvaluation, IchimokuSpanBFromThe77thCandle) {
  Bars bars;
  // Highs rise and lows fall by 1 per bar, so each window's extremes lie on its last bar and each
  // midpoint is 15.
  for (int i = 0; i < 100; ++i) bars.push_back(Bar{15, 20.0 + i, 10.0 - i, 15, 1});
  Series s = execute_candle_op(CandleOp::ichimoku_span_b, candle_inputs(candles_of(bars)),
                               {{"period", 52}, {"displacement", 26}})
                 .value()
                 .series()[0];
  // A window of 52 first fills at index 51, and a displacement of 26 moves it 25 further, to index
  // 76.
  EXPECT_EQ(s.warmup, 76u);
  // The midpoint of the first full window, 25 candles later.
  EXPECT_EQ(s.values.at(76), ((20.0 + 51) + (10.0 - 51)) * 0.5);
  // Index 99 shows the window ending at index 74, whose midpoint is (94 - 64) / 2 = 15 as well.
  EXPECT_EQ(s.values.at(99), s.values.at(76));
}

TEST(CandleEvaluation, Failures) {
  Candles c = candles_of({flat_bar(1)});
  struct Case {
    CandleOp op;
    NodeInputs inputs;
    ParamValues params;
    // Compared whole, so the message text is pinned along with the code.
    CodedError error;
  };
  // Each row breaks one thing and keeps the parameters read before it valid, so that the expected
  // check is the one that fails. The second row passes a series where candles are needed; the
  // increment row passes a number as a string.
  const std::vector<Case> cases = {
      {CandleOp::atr, {}, {{"period", 3}}, CodedError::make("missing_input", "candles")},
      {CandleOp::atr,
       {{"candles", NodeValue(c.closes())}},
       {{"period", 3}},
       CodedError::make("shape", "Candles are required. Connect a Candles node.")},
      {CandleOp::field,
       candle_inputs(c),
       {{"field", "median"}},
       CodedError::make("parameter", "Unsupported candle field.")},
      {CandleOp::supertrend,
       candle_inputs(c),
       {{"atr_period", 10}},
       CodedError::make("parameter", "factor requires a finite number.")},
      {CandleOp::parabolic_sar,
       candle_inputs(c),
       {{"start", 0.02}, {"increment", "0.02"}, {"maximum", 0.2}},
       CodedError::make("parameter", "increment requires a finite number.")},
      {CandleOp::keltner_upper,
       candle_inputs(c),
       {{"period", 20}, {"multiplier", 2}, {"atr_period", 0}},
       CodedError::make("parameter", "atr_period must be an integer between 1 and 100,000.")},
      {CandleOp::stochastic_d,
       candle_inputs(c),
       {{"period", 3}, {"k_smoothing", 1}},
       CodedError::make("parameter", "d_period is required.")},
  };
  for (const Case& k : cases) {
    auto value = execute_candle_op(k.op, k.inputs, k.params);
    ASSERT_FALSE(value) << sub_operation_name(k.op);
    EXPECT_EQ(value.error(), k.error);
  }
  // Both prices are finite, but high minus low is 2e308, beyond the largest double, so the range
  // becomes infinite.
  Candles huge = candles_of({Bar{1, 1e308, -1e308, 1, 1}});
  EXPECT_EQ(execute_candle_op(CandleOp::true_range, candle_inputs(huge), {}).error().code, "numeric_overflow");
}

// Kernels that learn their results' finiteness as they go still refuse a total or an average that
// overflows, before or after a missing candle.
TEST(CandleEvaluation, OverflowingResultsAreRefused) {
  // Finite on its own, yet high + low overflows inside the midpoint even with a period of 1.
  const Bar big{1e308, 1e308, 1e308, 1e308, 1e308};
  struct Case {
    const char* name;
    CandleOp op;
    Bars bars;
    ParamValues params;
  };
  // OBV needs three bars, since the first counts as 0 and the total goes 0, 1e308, 2e308. The A/D
  // line needs two, because each close at the high adds its full volume from the start. In the row
  // with missing candles the overflow lies between two gaps, so the restart at the second gap must
  // not hide it.
  const std::vector<Case> cases = {
      {"obv", CandleOp::obv, {flat_bar(1, 1e308), flat_bar(2, 1e308), flat_bar(3, 1e308)}, {}},
      {"obv after a missing candle", CandleOp::obv, {flat_bar(1), null, flat_bar(1, 1e308), flat_bar(2, 1e308),
                                                     flat_bar(3, 1e308), null, flat_bar(1)}, {}},
      {"a/d line", CandleOp::ad_line, {Bar{1, 2, 1, 2, 1e308}, Bar{1, 2, 1, 2, 1e308}, flat_bar(1)}, {}},
      {"atr", CandleOp::atr, {Bar{1, 1.5e308, 1, 1, 1}, Bar{1, 1.5e308, 1, 1, 1}}, {{"period", 2}}},
      {"donchian middle", CandleOp::donchian_middle, {big, big}, {{"period", 1}}},
  };
  for (const Case& c : cases) {
    auto value = execute_candle_op(c.op, candle_inputs(candles_of(c.bars)), c.params);
    ASSERT_FALSE(value) << c.name;
    EXPECT_EQ(value.error().code, "numeric_overflow") << c.name;
  }
}

// Hourly candles opening from 05:00 on day 1 to 23:00 on day 3.
Candles hourly_days() {
  Bars bars;
  // `hour` runs from 5 to 71, which makes 67 candles: 19 on the first day and 24 on each of the
  // next two.
  for (int hour = 5; hour < 72; ++hour) bars.push_back(Bar{100.0 + hour, 200.0 + hour, 50.0 - hour, 101.0 + hour, 1});
  return testing::candles_on(testing::test_axis(bars.size(), 3600, 5 * 3'600'000), bars);
}

TEST(ResampleCandles, CompleteDaysOnly) {
  Candles daily = resample_candles(hourly_days(), 86'400).value();
  // The first day lacks its hours before 05:00 and is left out altogether, not returned as an
  // unknown candle.
  ASSERT_EQ(daily.close.size(), 2u);
  // A daily candle is stamped with its opening time in milliseconds, here the start of day 2.
  EXPECT_EQ(daily.alignment.timestamps()[0], 86'400'000);
  // Day 2 covers hours 24 to 47: open 100 + 24, high 200 + 47, low 50 - 47 and close 101 + 47. Day
  // 3 covers hours 48 to 71 in the same way.
  EXPECT_EQ(observed(daily.open), (Observed{124, 148}));
  EXPECT_EQ(observed(daily.high), (Observed{247, 271}));
  EXPECT_EQ(observed(daily.low), (Observed{3, -21}));
  EXPECT_EQ(observed(daily.close), (Observed{148, 172}));
  EXPECT_EQ(observed(daily.volume), (Observed{24, 24}));
  EXPECT_EQ(daily.warmup, 0u);
  EXPECT_EQ(daily.unit, Unit::price("USD"));
}

TEST(ResampleCandles, AMissingHourMakesItsDayUnknown) {
  Candles hourly = hourly_days();
  hourly.warmup = 30;
  // Index 25 is hour 30, or 06:00 on day 2. All five lists are cleared because a missing candle
  // has none of its values.
  for (auto* list : {&hourly.open, &hourly.high, &hourly.low, &hourly.close, &hourly.volume}) list->set_unknown(25);
  Candles daily = resample_candles(hourly, 86'400).value();
  EXPECT_EQ(observed(daily.close), (Observed{null, 172}));
  // One unknown day leads the result; the hourly warm-up of 30 is not carried over.
  EXPECT_EQ(daily.warmup, 1u);
  // Hourly candles cannot be split into half hours, so a shorter target is an error.
  EXPECT_FALSE(resample_candles(hourly, 1'800));
}

}  // namespace
}  // namespace velmar::composition
