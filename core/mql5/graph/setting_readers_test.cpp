/*
 * Checks the readers of indicator settings and the small node builders against builders over the
 * official node kinds. The settings tests read one hand-made iMA call by position, while the node
 * tests compare ids, parameters and wires. Ids count up in creation order, so the calls in a test
 * depend on those before them, and refused calls must leave the notes and nodes as they were.
 */
#include "mql5/graph/setting_readers.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "mql5/graph/testing/graph_fixture.hpp"

namespace velmar::mql5 {
namespace {

using support::Json;
using testing::builder_on;
using testing::kinds_of;
using testing::node_of;
using testing::num;
using testing::wires_of;
using V = SymbolicValue;

const FindingText kDecidedAtRunTime =
    finding_new("Settings decided at run time",
                "iMA takes a setting that is not a constant or an input, so VELMAR cannot copy it.");

// Replaces the two arguments the fixture puts in, so position 0 is the first one given here.
IndicatorCall call_with(std::vector<V> arguments) {
  IndicatorCall call = testing::indicator_call("iMA");
  call.arguments = std::move(arguments);
  return call;
}

TEST(SettingReadersTest, ASettingIsANumberOrTrueOrFalse) {
  const IndicatorCall call = call_with({num(14.7), V::boolean(true), V::boolean(false), V::named_constant("MODE_SMA"),
                                        testing::close_at(1), V::unknown(ReasonKind::loop, "a loop")});
  EXPECT_EQ(number_setting(call.arguments, "iMA", 0), 14.7);
  EXPECT_EQ(number_setting(call.arguments, "iMA", 1), 1.0);
  EXPECT_EQ(number_setting(call.arguments, "iMA", 2), 0.0);
  // Positions 3 to 5 hold a name, a candle's close and an unknown value; 6 is one past the six
  // arguments and 60 far past them. The refusal is the same for each.
  for (const std::size_t position : {3u, 4u, 5u, 6u, 60u}) {
    EXPECT_EQ(number_setting(call.arguments, "iMA", position).error(), kDecidedAtRunTime) << position;
  }
}

TEST(SettingReadersTest, AWholeSettingIsCutTowardsZeroAndSaysSo) {
  const IndicatorCall call = call_with({num(14.7), num(14), num(-2.5), V::boolean(true), V()});
  std::vector<std::string> notes;
  EXPECT_EQ(whole_setting(call, "iMA", notes, 0, "period"), 14.0);
  EXPECT_EQ(whole_setting(call, "iMA", notes, 1, "period"), 14.0);
  EXPECT_EQ(whole_setting(call, "iMA", notes, 2, "shift"), -2.0);
  EXPECT_EQ(whole_setting(call, "iMA", notes, 3, "shift"), 1.0);
  // A second read of position 0 adds its note again, which makes three notes from five reads: 14
  // and true have no fraction.
  EXPECT_EQ(whole_setting(call, "iMA", notes, 0, "period"), 14.0);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "14.7 was given as the period, where MetaTrader expects a whole number, so it reads 14.",
                       "-2.5 was given as the shift, where MetaTrader expects a whole number, so it reads -2.",
                       "14.7 was given as the period, where MetaTrader expects a whole number, so it reads 14.",
                   }));
  // The refusal comes before the note is written, so the count stays at 3.
  EXPECT_EQ(whole_setting(call, "iMA", notes, 4, "period").error(), kDecidedAtRunTime);
  EXPECT_EQ(notes.size(), 3u);
}

TEST(SettingReadersTest, ACandleFieldIsReadFromTheCandlesOfItsTimeframe) {
  GraphBuilder builder = builder_on();
  const SeriesOutcome high = build_candle_field(builder, TimeframeArg::chart(), "high", "high");
  ASSERT_TRUE(high.has_value());
  EXPECT_EQ(high->label, "high");
  EXPECT_EQ(high->node, "mql-2");
  EXPECT_EQ(node_of(builder, "mql-2").params, Json({{"field", "high"}}));
  // 1440 minutes is one day. The day's candles are made from mql-1, the candles node the first
  // call placed, so only two nodes are added.
  const SeriesOutcome daily = build_candle_field(builder, TimeframeArg::of_minutes(1440), "hl2", "median price");
  ASSERT_TRUE(daily.has_value());
  EXPECT_EQ(kinds_of(builder),
            (std::vector<std::string>{"official.candles@1", "official.candle_field@1",
                                      "official.candles_to_timeframe@1", "official.candle_field@1"}));
  EXPECT_EQ(wires_of(builder),
            (std::vector<std::string>{"mql-1 -> mql-2.candles", "mql-1 -> mql-3.candles", "mql-3 -> mql-4.candles"}));
  EXPECT_FALSE(daily->different);

  EXPECT_EQ(build_candle_field(builder, TimeframeArg::of_minutes(7), "high", "high").error().title,
            "A second timeframe VELMAR cannot bring in");
}

TEST(SettingReadersTest, ASimpleAverageIsPlacedOnlyWithAPeriodItsNodeTakes) {
  GraphBuilder builder = builder_on();
  const std::string close = *builder.place_node("official.price_series@1", {{"timeframe", "run"}}, {});
  EXPECT_EQ(build_sma(builder, 20, close), "mql-2");
  EXPECT_EQ(node_of(builder, "mql-2").params, Json({{"period", 20.0}}));
  // Both periods are refused by place_node, with different titles, and the node count stays at 2:
  // the price series and the one average.
  EXPECT_EQ(build_sma(builder, 0, close).error().title, "A setting Simple Moving Average does not accept");
  EXPECT_EQ(build_sma(builder, std::numeric_limits<double>::infinity(), close).error().title,
            "A number VELMAR cannot store");
  EXPECT_EQ(builder.nodes().size(), 2u);
}

TEST(SettingReadersTest, IndicatorsAndLinesWithoutANodeAreRefusedByName) {
  EXPECT_EQ(no_node_refusal("iFractals"),
            finding_new("iFractals has no node in VELMAR", "VELMAR has no iFractals node yet."));
  EXPECT_EQ(buffer_refusal(3, "iBands"),
            finding_new("An indicator line VELMAR does not read", "Buffer 3 of iBands has no equivalent."));
}

}  // namespace
}  // namespace velmar::mql5
