/*
 * Checks the price functions by the graph they leave in a builder: the kinds of nodes, their
 * params, their wires, and the label and notes of the returned part. Node ids count up in the
 * order of placement, so an id such as "mql-4" also proves how many nodes came before it. Tables
 * of cases cover the timeframes and the price fields, with a new builder for each row. Refusals
 * are compared with their user-facing text, so a change of wording in the code has to be made here
 * as well.
 */
#include "mql5/graph/prices.hpp"

#include <gtest/gtest.h>

#include "mql5/graph/number_texts.hpp"
#include "mql5/graph/testing/graph_fixture.hpp"

namespace velmar::mql5 {
namespace {

using support::Json;
using testing::builder_on;
using testing::kinds_of;
using testing::node_of;
using testing::wires_of;
using V = SymbolicValue;

// A copy of the note in prices.cpp, which is local to that file. The two texts have to change
// together.
constexpr const char* kBidAskNote = "The code reads the live bid or ask. VELMAR uses the close of the candle.";

// Gives an empty string when the build is refused, so the caller's comparison with an id fails
// with a message instead of reading a value that is not there.
std::string close_node(GraphBuilder& builder, const TimeframeArg& timeframe) {
  const StepOutcome<std::string> node = build_timeframe_series(builder, timeframe);
  EXPECT_TRUE(node.has_value()) << (node ? "" : node.error().detail);
  return node.value_or("");
}

// Asking twice for the same timeframe must give the same id, which shows that equal requests share
// a node. The candles end at "mql-4" because their own source takes "mql-3" first.
TEST(PricesTest, ClosesAndCandlesComeFromOneSourceAndOneConversionPerTimeframe) {
  GraphBuilder builder = builder_on();
  EXPECT_EQ(close_node(builder, TimeframeArg::chart()), "mql-1");
  EXPECT_EQ(close_node(builder, TimeframeArg::chart()), "mql-1");
  EXPECT_EQ(close_node(builder, TimeframeArg::of_minutes(60)), "mql-2");
  EXPECT_EQ(close_node(builder, TimeframeArg::of_minutes(60)), "mql-2");
  EXPECT_EQ(build_candles_to_timeframe(builder, TimeframeArg::of_minutes(5)), "mql-4");
  EXPECT_EQ(kinds_of(builder), (std::vector<std::string>{"official.price_series@1", "official.to_timeframe@1",
                                                         "official.candles@1", "official.candles_to_timeframe@1"}));
  EXPECT_EQ(wires_of(builder), (std::vector<std::string>{"mql-1 -> mql-2.series", "mql-3 -> mql-4.candles"}));
  // Looks at one param only, because the node also holds an instrument that the price code does
  // not pass.
  EXPECT_EQ(node_of(builder, "mql-1").params["timeframe"], Json("run"));
  EXPECT_EQ(node_of(builder, "mql-2").params, Json({{"timeframe", "1h"}}));
  EXPECT_EQ(node_of(builder, "mql-4").params, Json({{"timeframe", "5m"}}));
}

// Covers a match with the run timeframe, a conversion and a refusal. A named timeframe is accepted
// when the run has the same name and refused when it does not.
TEST(PricesTest, ATimeframeIsTheRunsOwnOrOneOfSixVelmarBuilds) {
  const TimeframeArg h1 = TimeframeArg::of_minutes(60);
  struct Case {
    TimeframeArg run;
    TimeframeArg asked;
    std::optional<std::string> text;  // none: no conversion
    std::string refused_name;         // when refused
  };
  // A run on H1 asked for the chart timeframe is refused, since the chart has no number of minutes
  // to look up in the table. The reverse, a chart run asked for 240 minutes or the like, is a
  // plain lookup.
  const std::vector<Case> cases = {
      {TimeframeArg::chart(), TimeframeArg::chart(), std::nullopt, ""},
      {h1, h1, std::nullopt, ""},
      {TimeframeArg::named("PERIOD_X"), TimeframeArg::named("PERIOD_X"), std::nullopt, ""},
      {TimeframeArg::chart(), TimeframeArg::of_minutes(15), "15m", ""},
      {h1, TimeframeArg::of_minutes(240), "4h", ""},
      {TimeframeArg::chart(), TimeframeArg::of_minutes(1440), "1d", ""},
      {TimeframeArg::chart(), TimeframeArg::of_minutes(120), std::nullopt, "H2"},
      {TimeframeArg::chart(), TimeframeArg::of_minutes(1), std::nullopt, "M1"},
      {h1, TimeframeArg::chart(), std::nullopt, "the chart timeframe"},
      {TimeframeArg::chart(), TimeframeArg::named("PERIOD_X"), std::nullopt, "PERIOD_X"},
  };
  for (const Case& c : cases) {
    const GraphBuilder builder(testing::official_registry(), c.run);
    const StepOutcome<std::optional<std::string>> value = timeframe_value(builder, c.asked);
    // An empty name marks a row that must succeed. The text alone cannot tell, as it is also none
    // in the refused rows.
    if (c.refused_name.empty()) {
      ASSERT_TRUE(value.has_value()) << timeframe_name(c.asked);
      EXPECT_EQ(*value, c.text);
    } else {
      ASSERT_FALSE(value.has_value()) << c.refused_name;
      EXPECT_EQ(value.error(), finding_new("A second timeframe VELMAR cannot bring in",
                                           "The code also reads " + c.refused_name +
                                               ". Next to the run timeframe VELMAR can build 5m, 15m, 30m, 1h, 4h "
                                               "and 1d candles."));
    }
  }
  // Both builds fail while the timeframe is resolved, which comes before any node is placed, so
  // the builder must still be empty.
  GraphBuilder builder = builder_on(h1);
  EXPECT_FALSE(build_timeframe_series(builder, TimeframeArg::chart()).has_value());
  EXPECT_FALSE(build_candles_to_timeframe(builder, TimeframeArg::of_minutes(3)).has_value());
  EXPECT_TRUE(builder.nodes().empty());
}

// Weighted is left out of the table, as it has no node, and is checked on its own below.
TEST(PricesTest, EachPriceFieldHasItsNodesLabelAndNote) {
  struct Case {
    PriceField field;
    std::vector<std::string> kinds;
    Json params;  // of the last node
    std::string label;
    std::vector<std::string> notes;
  };
  const std::vector<std::string> field_kinds = {"official.candles@1", "official.candle_field@1"};
  const std::vector<std::string> close_kinds = {"official.price_series@1"};
  // The whole params of the source node are compared here, including the instrument that is added
  // without the price code passing it.
  const Json close_params = {{"instrument", "SAMPLE:ALPHA"}, {"timeframe", "run"}};
  const std::vector<Case> cases = {
      {PriceField::open, field_kinds, {{"field", "open"}}, "open", {}},
      {PriceField::high, field_kinds, {{"field", "high"}}, "high", {}},
      {PriceField::low, field_kinds, {{"field", "low"}}, "low", {}},
      {PriceField::close, close_kinds, close_params, "close", {}},
      {PriceField::volume,
       {"official.candles@1", "official.volume@1"},
       Json::object(),
       "volume",
       {"MetaTrader counts ticks as volume unless told otherwise. VELMAR uses the volume in your data."}},
      {PriceField::median, field_kinds, {{"field", "hl2"}}, "median price", {}},
      {PriceField::typical, field_kinds, {{"field", "hlc3"}}, "typical price", {}},
      {PriceField::bid, close_kinds, close_params, "price", {kBidAskNote}},
      {PriceField::ask, close_kinds, close_params, "price", {kBidAskNote}},
  };
  // With a builder of its own for each row, the kinds list holds the nodes of this field alone and
  // the last node is the one the part must point to.
  for (const Case& c : cases) {
    GraphBuilder builder = builder_on();
    const SeriesOutcome part = build_price(builder, c.field, TimeframeArg::chart());
    ASSERT_TRUE(part.has_value()) << c.label;
    EXPECT_EQ(kinds_of(builder), c.kinds) << c.label;
    EXPECT_EQ(builder.nodes().back().params, c.params) << c.label;
    EXPECT_EQ(part->node, builder.nodes().back().id);
    EXPECT_EQ(part->label, c.label);
    EXPECT_EQ(part->notes, c.notes) << c.label;
    // The different flag must be set exactly when there is a note, so a note added without the
    // flag fails here.
    EXPECT_EQ(part->different, !c.notes.empty()) << c.label;
  }
  // The same builder serves the refusal and the next price. The list of kinds below therefore also
  // proves that the refused weighted price placed nothing.
  GraphBuilder builder = builder_on();
  EXPECT_EQ(build_price(builder, PriceField::weighted, TimeframeArg::chart()).error(),
            finding_new("The weighted close price", "VELMAR has close, open, high, low, median and typical prices."));
  ASSERT_TRUE(build_price(builder, PriceField::low, TimeframeArg::of_minutes(240)));
  EXPECT_EQ(kinds_of(builder), (std::vector<std::string>{"official.candles@1", "official.candles_to_timeframe@1",
                                                         "official.candle_field@1"}));
}

// The constant PRICE_CLOSE is asked for at 60 minutes to show that the timeframe reaches
// build_price: the part then ends on the conversion node and not on the source.
TEST(PricesTest, AnAppliedPriceIsAPriceConstantOrAnIndicatorHandle) {
  GraphBuilder builder = builder_on();
  const SeriesOutcome median = applied_price_arg(builder, V::named_constant("PRICE_MEDIAN"), TimeframeArg::chart());
  ASSERT_TRUE(median.has_value());
  EXPECT_EQ(median->label, "median price");
  EXPECT_EQ(node_of(builder, median->node).params, Json({{"field", "hl2"}}));
  const SeriesOutcome close =
      applied_price_arg(builder, V::named_constant("PRICE_CLOSE"), TimeframeArg::of_minutes(60));
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(node_of(builder, close->node).kind, "official.to_timeframe@1");

  EXPECT_EQ(applied_price_arg(builder, V::named_constant("PRICE_WEIGHTED"), TimeframeArg::chart()).error().title,
            "The weighted close price");
  EXPECT_EQ(
      applied_price_arg(builder, V::named_constant("MODE_SMA"), TimeframeArg::chart()).error(),
      finding_new("An applied price VELMAR does not know", "MODE_SMA is not one of MetaTrader's price constants."));
  const FindingText chosen =
      finding_new("An applied price chosen at run time", "VELMAR needs to know which price the indicator uses.");
  // A number, an empty value, a text that spells a constant and a price series all get the same
  // refusal, because only a named constant or a handle tells which price is meant.
  for (const V& argument : {testing::num(1), V(), V::text("PRICE_CLOSE"), testing::close_at(1)}) {
    EXPECT_EQ(applied_price_arg(builder, argument, TimeframeArg::chart()).error(), chosen);
  }
  // The inner indicator's refusal is passed on.
  const V handle = V::IndicatorHandle{Shared(testing::indicator_call("iCustom"))};
  EXPECT_EQ(applied_price_arg(builder, handle, TimeframeArg::chart()).error().title, "A custom indicator");
}

// Runs both shift functions on one builder, so that their nodes can be compared at the end. The
// parts are passed as copies and can be used again.
TEST(PricesTest, AShiftMovesAPartBackAndRelabelsIt) {
  GraphBuilder builder = builder_on();
  // The node is really the series of closes. build_shift does not look at what a node is, so any
  // valid id with a label will do.
  TranslatedPart sma =
      new_built_part(*builder.place_node("official.price_series@1", {{"timeframe", "run"}}, {}), "SMA(14)");
  // The scale, the notes and the flag get values other than the defaults, so that losing one of
  // them on the way would show.
  sma.scale = 2.0;
  sma.notes = {"kept"};
  sma.different = true;

  // A shift of 0 must give back the same node and label, with no shift node in between.
  const SeriesOutcome same = build_shift(builder, sma, 0);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->node, "mql-1");
  EXPECT_EQ(same->label, "SMA(14)");
  const SeriesOutcome shifted = build_shift(builder, sma, 3);
  ASSERT_TRUE(shifted.has_value());
  EXPECT_EQ(shifted->label, "SMA(14) shifted 3");
  EXPECT_EQ(node_of(builder, shifted->node).params, Json({{"period", 3.0}}));
  EXPECT_EQ(shifted->scale, 2.0);
  EXPECT_EQ(shifted->notes, std::vector<std::string>{"kept"});
  EXPECT_EQ(build_shift(builder, sma, -1).error(),
            finding_new("An indicator shifted into the future",
                        "A negative shift shows values that are not known yet at each candle."));

  // Starts from the same "mql-1" as the indicator above, which is what lets the two shifts by 3
  // meet in one node below.
  const TranslatedPart close = new_built_part("mql-1", "close");
  EXPECT_EQ(shift_by_candles(builder, close, 0)->label, "close");
  EXPECT_EQ(shift_by_candles(builder, close, 1)->label, "close, 1 candle earlier");
  const SeriesOutcome two = shift_by_candles(builder, close, 2);
  EXPECT_EQ(two->label, "close, 2 candles earlier");
  EXPECT_EQ(node_of(builder, two->node).params, Json({{"period", 2.0}}));
  EXPECT_EQ(shift_by_candles(builder, close, 3)->node, shifted->node);  // the same shift node as the indicator's
  // shift_by_candles sets no upper limit itself. The refusal comes from placing the node with a
  // period this large.
  EXPECT_EQ(shift_by_candles(builder, close, 200'000).error().title, "A setting Value candles ago does not accept");
}

}  // namespace
}  // namespace velmar::mql5
