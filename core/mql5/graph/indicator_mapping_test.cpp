/*
 * Checks build_indicator from the outside: each test hands it calls made by call_of, then looks at
 * the returned part and at the nodes and wires left in the GraphBuilder. A successful part names
 * its node by id, so the node has to be fetched from the same builder. Two tables hold the plain
 * cases, one of mapped calls and one of refusals; the other tests cover wiring, node reuse,
 * unusual settings and a second timeframe. Texts are compared whole, so a reworded label, note or
 * finding must change here too.
 */
#include "mql5/graph/indicator_mapping.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mql5/graph/setting_readers.hpp"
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

// Expected wherever an exponential average is part of the result, also inside DEMA, TEMA, TRIX,
// MACD and OsMA.
const std::string kEmaStart =
    "MetaTrader starts an exponential average from the first price and VELMAR from the average of the first prices. "
    "The two meet after a few hundred candles.";
const std::string kVolume =
    "MetaTrader counts ticks as volume unless told otherwise. VELMAR uses the volume in your data.";
// For the iADXWilder rows. The iAMA row has its own wording with "first value is", so the two
// texts cannot share this constant.
const std::string kSeededValues = "Same method. The first values are seeded differently, so compare a few candles.";
const std::string kAdxSmoothing =
    "MetaTrader's iADX smooths with an exponential average and VELMAR with Wilder's. The values are close, not equal.";
// Depends on the slowing argument: the row with slowing 3 expects it and the row with slowing 1
// expects no note, because over a single candle the ratio of sums is %K itself.
const std::string kSlowing =
    "MetaTrader slows %K as a ratio of sums and VELMAR as an average of %K. They differ slightly when slowing is "
    "above 1.";

V named(std::string_view name) { return V::named_constant(name); }

// The arguments begin after MetaTrader's symbol and timeframe, so iMA takes period, shift, method
// and price here. The timeframe is a field of the call, which a test sets separately when it needs
// one.
IndicatorCall call_of(std::string_view name, std::vector<V> arguments) {
  IndicatorCall call = testing::indicator_call(name);
  call.arguments = std::move(arguments);
  return call;
}

// One call that maps, with what its part and node must show. `offset` stands last with a default,
// so just the Momentum row has to give it.
struct MappedRow {
  std::string function;
  std::vector<V> arguments;
  std::int64_t buffer;
  std::string kind;
  Json params;
  std::string label;
  std::vector<std::string> notes;
  double offset = 0.0;
};

// Covers the node that the part names, not the nodes feeding it; LinesAreWiredToTheirSources
// checks examples of those.
TEST(IndicatorMappingTest, EveryMappedFunctionGivesItsNodeLabelAndNotes) {
  const V close = named("PRICE_CLOSE");
  const V sma = named("MODE_SMA");
  // Some settings are worked out from the arguments. An envelope deviation is a percentage: 0.1 on
  // the lower line gives 1 - 0.1 / 100 = 0.999, and 0.25 on the upper line gives 1.0025.
  // iStochastic takes its periods as %K, %D, slowing, while the %D label prints %K, slowing, %D,
  // so 5, 3, 1 reads "(5, 1, 3)". The iMA row with buffer 3 still maps, so the buffer does not
  // matter for that function.
  const std::vector<MappedRow> rows = {
      {"iMA", {num(14), num(0), named("MODE_EMA"), close}, 0, "official.ema@1", {{"period", 14}}, "EMA(14)", {kEmaStart}},
      {"iMA", {num(14), num(0), sma, named("PRICE_MEDIAN")}, 3, "official.sma@1", {{"period", 14}},
       "SMA(14) of median price", {}},
      {"iMA", {num(9), num(0), named("MODE_SMMA"), close}, 0, "official.smma@1", {{"period", 9}}, "SMMA(9)", {}},
      {"iMA", {num(9), num(0), named("MODE_LWMA"), close}, 0, "official.wma@1", {{"period", 9}}, "LWMA(9)", {}},
      {"iDEMA", {num(10), num(0), close}, 0, "official.dema@1", {{"period", 10}}, "DEMA(10)", {kEmaStart}},
      {"iTEMA", {num(10), num(0), close}, 0, "official.tema@1", {{"period", 10}}, "TEMA(10)", {kEmaStart}},
      {"iAMA", {num(10), num(2), num(30), num(0), close}, 0, "official.kama@1",
       {{"period", 10}, {"fast", 2}, {"slow", 30}}, "Adaptive MA(10, 2, 30)",
       {"Same method. The first value is seeded differently, so compare a few candles."}},
      {"iStdDev", {num(20), num(0), sma, close}, 0, "official.stdev@1", {{"period", 20}}, "standard deviation(20)", {}},
      {"iBands", {num(20), num(0), num(2), close}, 0, "official.sma@1", {{"period", 20}},
       "Bollinger middle line(20)", {}},
      {"iBands", {num(20), num(0), num(0), close}, 1, "official.sma@1", {{"period", 20}},
       "Bollinger band(20, 0 deviations)",
       {"With 0 deviations both bands sit on the moving average. iBands takes the shift before the deviation, so "
        "check the order of those two arguments."}},
      {"iBands", {num(20), num(0), num(2), close}, 1, "official.bollinger_upper@1",
       {{"deviations", 2}, {"period", 20}}, "Bollinger upper band(20, 2)", {}},
      {"iBands", {num(20), num(0), num(2.5), close}, 2, "official.bollinger_lower@1",
       {{"deviations", 2.5}, {"period", 20}}, "Bollinger lower band(20, 2.5)", {}},
      {"iEnvelopes", {num(14), num(0), sma, close, num(0.1)}, 1, "official.multiply_by@1", {{"factor", 0.999}},
       "Envelope lower(SMA 14, 0.1%)", {}},
      {"iEnvelopes", {num(14), num(0), named("MODE_EMA"), close, num(0.25)}, 0, "official.multiply_by@1",
       {{"factor", 1.0025}}, "Envelope upper(EMA 14, 0.25%)", {kEmaStart}},
      {"iRSI", {num(14), named("PRICE_TYPICAL")}, 0, "official.rsi@1", {{"period", 14}},
       "RSI(14) of typical price", {}},
      {"iMomentum", {num(10), close}, 0, "official.roc@1", {{"period", 10}}, "Momentum(10)", {}, 100.0},
      {"iTriX", {num(15), close}, 0, "official.trix@1", {{"period", 15}}, "TRIX(15)", {kEmaStart}},
      {"iMACD", {num(12), num(26), num(9), close}, 0, "official.macd@1", {{"fast", 12}, {"slow", 26}},
       "MACD(12, 26)", {kEmaStart}},
      {"iMACD", {num(12), num(26), num(9), close}, 1, "official.sma@1", {{"period", 9}}, "MACD signal(12, 26, 9)",
       {kEmaStart}},
      {"iOsMA", {num(12), num(26), num(9), close}, 0, "official.subtract@1", Json::object(), "OsMA(12, 26, 9)",
       {kEmaStart}},
      {"iATR", {num(14)}, 0, "official.sma@1", {{"period", 14}}, "ATR(14) as a simple average of the true range", {}},
      {"iCCI", {num(20), named("PRICE_TYPICAL")}, 0, "official.cci@1", {{"period", 20}}, "CCI(20)", {}},
      {"iWPR", {num(14)}, 0, "official.williams_r@1", {{"period", 14}}, "Williams %R(14)", {}},
      {"iMFI", {num(14), named("VOLUME_TICK")}, 0, "official.mfi@1", {{"period", 14}}, "MFI(14)", {kVolume}},
      {"iADX", {num(14)}, 0, "official.adx@1", {{"adx_period", 14}, {"period", 14}}, "ADX(14)", {kAdxSmoothing}},
      {"iADX", {num(14)}, 2, "official.minus_di@1", {{"period", 14}}, "-DI(14)", {kAdxSmoothing}},
      {"iADXWilder", {num(14)}, 1, "official.plus_di@1", {{"period", 14}}, "+DI(14)", {kSeededValues}},
      {"iADXWilder", {num(14)}, 2, "official.minus_di@1", {{"period", 14}}, "-DI(14)", {kSeededValues}},
      {"iSAR", {num(0.02), num(0.2)}, 0, "official.parabolic_sar@1",
       {{"increment", 0.02}, {"maximum", 0.2}, {"start", 0.02}}, "Parabolic SAR(0.02, 0.2)",
       {"Same method. The first reversal point may differ, so compare a few candles."}},
      {"iIchimoku", {num(9), num(26), num(52)}, 0, "official.ichimoku_conversion@1", {{"period", 9}},
       "Ichimoku Tenkan(9)", {}},
      {"iIchimoku", {num(9), num(26), num(52)}, 1, "official.ichimoku_base@1", {{"period", 26}},
       "Ichimoku Kijun(26)", {}},
      {"iStochastic", {num(5), num(3), num(1), sma, named("STO_LOWHIGH")}, 1, "official.stochastic_d@1",
       {{"d_period", 3}, {"k_smoothing", 1}, {"period", 5}}, "Stochastic %D(5, 1, 3)", {}},
      {"iStochastic", {num(5), num(3), num(3), sma, named("STO_LOWHIGH")}, 0, "official.stochastic_k@1",
       {{"k_smoothing", 3}, {"period", 5}}, "Stochastic %K(5, 3)", {kSlowing}},
      {"iAO", {}, 0, "official.awesome_oscillator@1", {{"fast", 5}, {"slow", 34}}, "Awesome Oscillator", {}},
      {"iAD", {named("VOLUME_TICK")}, 0, "official.ad_line@1", Json::object(), "Accumulation/Distribution", {kVolume}},
      {"iOBV", {named("VOLUME_TICK")}, 0, "official.obv@1", Json::object(), "On Balance Volume", {kVolume}},
      {"iVolumes", {named("VOLUME_TICK")}, 0, "official.volume@1", Json::object(), "volume", {kVolume}},
  };
  for (const MappedRow& row : rows) {
    SCOPED_TRACE(row.function + " buffer " + std::to_string(row.buffer));
    // A new builder for each row, so no row can reuse a node that an earlier one placed.
    GraphBuilder builder = builder_on();
    const SeriesOutcome part = build_indicator(builder, call_of(row.function, row.arguments), row.buffer);
    // Has to be an ASSERT, since the lines below dereference the part. A refusal here ends the
    // whole test, and the rows after it are not run.
    ASSERT_TRUE(part.has_value()) << part.error().title << " / " << part.error().detail;
    const strategy::GraphNode& node = node_of(builder, part->node);
    EXPECT_EQ(node.kind, row.kind);
    EXPECT_EQ(node.params, row.params);
    EXPECT_EQ(part->label, row.label);
    EXPECT_EQ(part->notes, row.notes);
    // In this table a part counts as different exactly when it carries a note.
    EXPECT_EQ(part->different, !row.notes.empty());
    // The envelope factor sits in a multiply_by node, so even there the part's own scale stays 1.
    EXPECT_EQ(part->scale, 1.0);
    // Momentum is 100 times the ratio of two prices and a rate of change is that less 100, so the
    // part adds 100 back: a price 2% up is 2 on the node and 102 in MetaTrader.
    EXPECT_EQ(part->offset, row.offset);
  }
}

TEST(IndicatorMappingTest, LinesAreWiredToTheirSources) {
  GraphBuilder builder = builder_on();
  const IndicatorCall osma = call_of("iOsMA", {num(12), num(26), num(9), named("PRICE_CLOSE")});
  ASSERT_TRUE(build_indicator(builder, osma, 0).has_value());
  // The ids follow the order in which nodes are placed: mql-1 is the price, mql-2 the MACD, mql-3
  // its 9-candle average and mql-4 the difference.
  EXPECT_EQ(kinds_of(builder), (std::vector<std::string>{"official.price_series@1", "official.macd@1",
                                                         "official.sma@1", "official.subtract@1"}));
  // The MACD node feeds both the signal average and the left input. Swapping left and right would
  // turn the sign of the histogram.
  EXPECT_EQ(wires_of(builder), (std::vector<std::string>{"mql-1 -> mql-2.series", "mql-2 -> mql-3.series",
                                                         "mql-2 -> mql-4.left", "mql-3 -> mql-4.right"}));

  GraphBuilder atr_builder = builder_on();
  ASSERT_TRUE(build_indicator(atr_builder, call_of("iATR", {num(14)}), 0).has_value());
  // The average reads the true range of whole candles, so the source is a candles node and not a
  // price series.
  EXPECT_EQ(kinds_of(atr_builder),
            (std::vector<std::string>{"official.candles@1", "official.true_range@1", "official.sma@1"}));

  // Bands of 0 deviations sit on the middle line's node.
  GraphBuilder bands = builder_on();
  const IndicatorCall flat = call_of("iBands", {num(20), num(0), num(0), named("PRICE_CLOSE")});
  const SeriesOutcome middle = build_indicator(bands, flat, 0);
  const SeriesOutcome band = build_indicator(bands, flat, 2);
  // The second build finds the price and the average already there and adds nothing, which leaves
  // two nodes for both lines.
  EXPECT_EQ(middle->node, band->node);
  EXPECT_EQ(bands.nodes().size(), 2u);
}

// The builds in this test share one builder, so each node is looked up by the id its part returns
// and not by its position.
TEST(IndicatorMappingTest, SettingsAreReadAsMetaTraderReadsThem) {
  GraphBuilder builder = builder_on();
  // The fraction is cut off, not rounded: 14.7 gives 14 where rounding would give 15.
  const SeriesOutcome cut =
      build_indicator(builder, call_of("iMA", {num(14.7), num(0), named("MODE_SMA"), named("PRICE_CLOSE")}), 0);
  EXPECT_EQ(node_of(builder, cut->node).params, (Json{{"period", 14}}));
  EXPECT_EQ(cut->notes, (std::vector<std::string>{
                            "14.7 was given as the period, where MetaTrader expects a whole number, so it reads 14."}));

  const SeriesOutcome shifted =
      build_indicator(builder, call_of("iMA", {num(14), num(3), named("MODE_EMA"), named("PRICE_CLOSE")}), 0);
  // The part names the shift node placed after the average. Were it to name the average, a reader
  // of the part would get values three candles off.
  EXPECT_EQ(node_of(builder, shifted->node).kind, "official.shift@1");
  EXPECT_EQ(shifted->label, "EMA(14) shifted 3");
  EXPECT_EQ(shifted->notes, (std::vector<std::string>{kEmaStart}));

  // An RSI of another indicator's handle reads that indicator and carries its notes.
  const V ema_handle = V::IndicatorHandle{
      Shared(call_of("iMA", {num(20), num(0), named("MODE_EMA"), named("PRICE_CLOSE")}))};
  // The handle stands where the applied price usually goes.
  const SeriesOutcome rsi = build_indicator(builder, call_of("iRSI", {num(14), ema_handle}), 0);
  ASSERT_TRUE(rsi.has_value());
  EXPECT_EQ(rsi->label, "RSI(14) of EMA(20)");
  // RSI has no note of its own, as its row in the first table shows, so this note and the
  // `different` flag both come from the inner average.
  EXPECT_EQ(rsi->notes, (std::vector<std::string>{kEmaStart}));
  EXPECT_TRUE(rsi->different);
}

// Where a call could fail for more than one reason, the expected text and node count fix which
// check comes first. Reordering the checks in a mapping can therefore fail this test even though
// the call is still refused.
TEST(IndicatorMappingTest, RefusalsComeFromTheFirstFailingStep) {
  const V close = named("PRICE_CLOSE");
  const V sma = named("MODE_SMA");
  const V lowhigh = named("STO_LOWHIGH");
  // Stands for a setting whose value is not known when the code is read.
  const V loop = V::unknown(ReasonKind::loop, "a loop");
  struct Row {
    std::string function;
    std::vector<V> arguments;
    std::int64_t buffer;
    FindingText refusal;
    std::size_t nodes_before;  // placed before the refusal
  };
  // A method has to come as a known named constant. The plain number 1 is refused although
  // MODE_EMA has that value in MetaTrader, and so is the unknown name MODE_XYZ.
  const FindingText method = finding_new(
      "A moving average method chosen at run time",
      "VELMAR needs to know whether it is simple, exponential, smoothed or linear weighted.");
  // Also the answer for an argument that is left out, as in the iSAR row with one argument.
  const auto decided = [](std::string_view f) {
    return finding_new("Settings decided at run time",
                       std::string(f) + " takes a setting that is not a constant or an input, so VELMAR cannot copy it.");
  };
  // Takes the name shown to the user, which is mostly not the function's name. "ima" appears as
  // written because function names are matched with their case.
  const auto no_node = [](std::string_view name) {
    return finding_new(std::string(name) + " has no node in VELMAR", "VELMAR has no " + std::string(name) + " node yet.");
  };
  // The counts show how far each mapping got. iMA reads its price before its method, so a missing
  // price leaves 0 nodes and a bad method leaves 1. The negative shift is found after the average
  // is placed, which leaves 2. iAC and iCustom are refused for what they are even with an
  // unreadable argument, so that argument does not decide the text.
  const std::vector<Row> rows = {
      {"iMA", {num(14), num(0), num(1), close}, 0, method, 1},
      {"iMA", {num(14), num(0), sma}, 0,
       finding_new("An applied price chosen at run time", "VELMAR needs to know which price the indicator uses."), 0},
      {"iMA", {loop, num(0), sma, close}, 0, decided("iMA"), 0},
      {"iMA", {num(14), num(-1), sma, close}, 0,
       finding_new("An indicator shifted into the future",
                   "A negative shift shows values that are not known yet at each candle."),
       2},
      {"iEnvelopes", {num(14), num(0), named("MODE_XYZ"), close, num(0.1)}, 0, method, 1},
      {"iEnvelopes", {num(14), num(0), sma, close, num(0.1)}, 2, buffer_refusal(2, "iEnvelopes"), 1},
      {"iStdDev", {num(20), num(0), named("MODE_EMA"), close}, 0,
       finding_new("A standard deviation around another average",
                   "VELMAR's standard deviation is taken around the simple average."),
       0},
      {"iCCI", {num(20), close}, 0, finding_new("A CCI on another price", "VELMAR's CCI uses the typical price."), 0},
      {"iStochastic", {num(5), num(3), num(3), named("MODE_EMA"), lowhigh}, 0,
       finding_new("A stochastic smoothed with another average", "VELMAR's stochastic uses simple averages."), 0},
      {"iStochastic", {num(5), num(3), num(3), sma, named("STO_CLOSECLOSE")}, 0,
       finding_new("A stochastic on closing prices", "VELMAR's stochastic uses the highs and lows."), 0},
      {"iStochastic", {num(5), num(3), num(3), sma, lowhigh}, 2, buffer_refusal(2, "iStochastic"), 1},
      {"iIchimoku", {num(9), num(26), num(52)}, 2,
       finding_new("An Ichimoku span",
                   "The spans and the lagging line are drawn shifted in time. VELMAR does not read them from code yet."),
       1},
      {"iMACD", {num(12), num(26), num(9), close}, 2,
       finding_new("An indicator line VELMAR does not read", "Buffer 2 of iMACD has no equivalent."), 2},
      {"iOsMA", {num(12), num(26), num(9), close}, 1, buffer_refusal(1, "iOsMA"), 1},
      {"iADX", {num(14)}, 3, buffer_refusal(3, "iADX"), 1},
      {"iBands", {num(20), num(0), num(2), close}, 3, buffer_refusal(3, "iBands"), 1},
      {"iSAR", {num(0.02)}, 0, decided("iSAR"), 0},
      {"iAC", {loop}, 0, no_node("Accelerator Oscillator"), 0},
      {"iBWMFI", {}, 0, no_node("Market Facilitation Index"), 0},
      {"iFrAMA", {}, 0, no_node("Fractal Adaptive MA"), 0},
      {"iVIDyA", {}, 0, no_node("VIDyA"), 0},
      {"iRVI", {}, 0, no_node("Relative Vigor Index"), 0},
      {"iGator", {}, 0, no_node("Gator"), 0},
      {"iForce", {}, 0, no_node("Force Index"), 0},
      {"iDeMarker", {}, 0, no_node("DeMarker"), 0},
      {"iBullsPower", {}, 0, no_node("Bulls Power"), 0},
      {"iBearsPower", {}, 0, no_node("Bears Power"), 0},
      {"iFractals", {}, 0, no_node("Fractals"), 0},
      {"iAlligator", {}, 0, no_node("Alligator"), 0},
      {"ima", {num(14), num(0), sma, close}, 0, no_node("ima"), 0},
      {"iCustom", {loop}, 0,
       finding_new("A custom indicator", "Its formula lives in another file. VELMAR cannot read it from here."), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function + " buffer " + std::to_string(row.buffer));
    GraphBuilder builder = builder_on();
    const SeriesOutcome part = build_indicator(builder, call_of(row.function, row.arguments), row.buffer);
    // The label is streamed just when the assertion fails, which is when the part has a value to
    // read it from.
    ASSERT_FALSE(part.has_value()) << part->label;
    EXPECT_EQ(part.error(), row.refusal);
    // A refusal does not take back nodes that were already placed, so a caller may find unused
    // ones in the builder.
    EXPECT_EQ(builder.nodes().size(), row.nodes_before);
  }
}

// The conversion stands between the price and the RSI, so the 14 periods count hourly candles and
// not those of the run timeframe.
TEST(IndicatorMappingTest, ASecondTimeframeIsBroughtInOrRefused) {
  GraphBuilder builder = builder_on();
  IndicatorCall hourly = call_of("iRSI", {num(14), named("PRICE_CLOSE")});
  hourly.timeframe = TimeframeArg::of_minutes(60);
  ASSERT_TRUE(build_indicator(builder, hourly, 0).has_value());
  EXPECT_EQ(kinds_of(builder), (std::vector<std::string>{"official.price_series@1", "official.to_timeframe@1",
                                                         "official.rsi@1"}));
  // A copy that differs in the timeframe alone, so nothing else can cause the refusal.
  IndicatorCall two_hours = hourly;
  two_hours.timeframe = TimeframeArg::of_minutes(120);
  // 120 minutes is a whole number of hours and reads H2, but it is not among the sizes that can be
  // built.
  EXPECT_EQ(build_indicator(builder, two_hours, 0).error().detail,
            "The code also reads H2. Next to the run timeframe VELMAR can build 5m, 15m, 30m, 1h, 4h and 1d candles.");
}

}  // namespace
}  // namespace velmar::mql5
