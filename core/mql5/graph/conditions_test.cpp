/*
 * Builds small conditions and checks the graph that results: node kinds, params, labels and wires.
 * A test makes a fresh builder, passes a condition through `built`, or straight to build_condition
 * where a refusal is expected, and looks up the returned node id in the builder. Conditions built
 * on one builder share its nodes, so a later step in a test may add fewer nodes than it would
 * alone. That makes ids such as "mql-4" depend on the order of the steps before them.
 */
#include "mql5/graph/conditions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mql5/graph/testing/graph_fixture.hpp"
#include "mql5/value/value_algebra.hpp"
#include "mql5/value/value_registry.hpp"

namespace velmar::mql5 {
namespace {

using support::Json;
using testing::builder_on;
using testing::close_at;
using testing::cmp;
using testing::kinds_of;
using testing::node_of;
using testing::num;
using testing::wires_of;
using testing::S;
using C = SymbolicCond;
using Op = ComparisonOp;
using V = SymbolicValue;

// The crossing test compares the whole text, so a change of wording in the builder's note has to
// be made here too.
const std::string kCrossingNote =
    "VELMAR's crossing is strictly beyond now and at or before one candle earlier. The code draws the line between "
    "the two candles slightly differently.";

// The `num(0)` among the arguments is the indicator's own shift of the average. It is separate
// from `shift`, which picks the candle the buffer is read at.
V sma_line(double period, std::int64_t shift = 1) {
  IndicatorCall call = testing::indicator_call("iMA");
  call.arguments = {num(period), num(0), V::named_constant("MODE_SMA"), V::named_constant("PRICE_CLOSE")};
  return S(S::IndicatorBuffer{Shared(std::move(call)), 0, shift});
}
V rsi_at(std::int64_t shift) { return testing::indicator_line("iRSI", shift); }
V open_at(std::int64_t shift = 1) { return testing::price(PriceField::open, shift); }
V hour() { return testing::time_part(TimePartKind::hour, 1, true); }

// EXPECT_TRUE is used because the ASSERT_ macros need a function that returns void. The refusal's
// text is read only when there is no part, since error() needs a failed result.
SeriesOutcome built(GraphBuilder& builder, const C& cond) {
  SeriesOutcome part = build_condition(builder, cond);
  EXPECT_TRUE(part.has_value()) << (part ? "" : part.error().title + " / " + part.error().detail);
  return part;
}

TEST(ConditionsTest, AComparisonIsALevelOrTwoSeries) {
  GraphBuilder builder = builder_on();
  const SeriesOutcome above = built(builder, cmp(Op::gt, close_at(), num(1.1), 10));
  EXPECT_EQ(node_of(builder, above->node).kind, "official.compare_level@1");
  EXPECT_EQ(node_of(builder, above->node).params, (Json{{"level", 1.1}, {"operator", "gt"}}));
  EXPECT_EQ(above->label, "close > 1.1");
  // The constant written first gives the same plan, node and label.
  const SeriesOutcome below = built(builder, cmp(Op::lt, num(1.1), close_at(), 11));
  // Turning "1.1 < close" around gives "close > 1.1", the same request as before, so the builder
  // returns the id it already has.
  EXPECT_EQ(below->node, above->node);
  EXPECT_EQ(below->label, "close > 1.1");

  const SeriesOutcome two = built(builder, cmp(Op::ge, close_at(), open_at(), 12));
  EXPECT_EQ(node_of(builder, two->node).params, (Json{{"operator", "gte"}}));
  EXPECT_EQ(two->label, "close >= open");
  // The close is mql-1 and its level comparison mql-2; the reversed form added nothing. The open
  // then takes two nodes, candles as mql-3 and the field as mql-4, and the field feeds the right
  // port.
  EXPECT_EQ(wires_of(builder).back(), "mql-4 -> " + two->node + ".right");

  // A difference of series against a level has a subtract node.
  GraphBuilder gap = builder_on();
  const SeriesOutcome apart = built(gap, cmp(Op::gt, binary_value("-", close_at(), open_at()), num(0.001), 13));
  // The list is in creation order: both operands exist before the subtract node that reads them,
  // and the comparison comes last.
  EXPECT_EQ(kinds_of(gap), (std::vector<std::string>{"official.price_series@1", "official.candles@1",
                                                     "official.candle_field@1", "official.subtract@1",
                                                     "official.compare_level@1"}));
  EXPECT_EQ(node_of(gap, apart->node).params, (Json{{"level", 0.001}, {"operator", "gt"}}));
  EXPECT_EQ(apart->label, "close - open > 0.001");
}

TEST(ConditionsTest, AScaledSeriesMovesItsLevel) {
  // Momentum is the rate of change plus 100: above 101 is above 1 on the node.
  IndicatorCall momentum = testing::indicator_call("iMomentum");
  const V line = S(S::IndicatorBuffer{Shared(momentum), 0, 1});
  GraphBuilder builder = builder_on();
  const SeriesOutcome part = built(builder, cmp(Op::gt, line, num(101), 1));
  EXPECT_EQ(node_of(builder, part->node).params, (Json{{"level", 1.0}, {"operator", "gt"}}));
  // Only the node's level moves, 101 - 100 = 1. The label keeps the number written in the code.
  EXPECT_EQ(part->label, "Momentum(14) > 101");
  // Times -2 turns the comparison around.
  const SeriesOutcome negative = built(builder, cmp(Op::gt, binary_value("*", close_at(), num(-2)), num(3), 2));
  // close * -2 > 3 becomes close < 3 / -2, so the level is -1.5 and "gt" turns into "lt".
  EXPECT_EQ(node_of(builder, negative->node).params, (Json{{"level", -1.5}, {"operator", "lt"}}));
}

TEST(ConditionsTest, EqualityIsBuiltOnlyForClockParts) {
  GraphBuilder builder = builder_on();
  const SeriesOutcome at_ten = built(builder, cmp(Op::eq, hour(), num(10), 1));
  // Equality is put together from two level comparisons: hour = 10 is hour >= 10 and hour <= 10.
  EXPECT_EQ(node_of(builder, at_ten->node).kind, "official.and@1");
  EXPECT_EQ(at_ten->label, "hour = 10");
  const SeriesOutcome not_ten = built(builder, cmp(Op::ne, hour(), num(10), 2));
  // The opposite holds on either side of the level, hour < 10 or hour > 10, hence an Or.
  EXPECT_EQ(node_of(builder, not_ten->node).kind, "official.or@1");
  EXPECT_EQ(not_ten->label, "hour != 10");
  std::vector<Json> levels;
  for (const strategy::GraphNode& n : builder.nodes()) {
    if (n.kind == "official.compare_level@1") levels.push_back(n.params);
  }
  // Four separate nodes in creation order: the first two belong to the equality, the last two to
  // the inequality.
  EXPECT_EQ(levels, (std::vector<Json>{{{"level", 10.0}, {"operator", "gte"}},
                                       {{"level", 10.0}, {"operator", "lte"}},
                                       {{"level", 10.0}, {"operator", "lt"}},
                                       {{"level", 10.0}, {"operator", "gt"}}}));

  // Two prices get no such pair of comparisons; equality between them is refused.
  EXPECT_EQ(build_condition(builder, cmp(Op::eq, close_at(), open_at(), 3)).error().title, "A comparison with equals");
}

TEST(ConditionsTest, TwoMembersOneCandleApartAreACrossing) {
  const V fast = sma_line(5);
  const V slow = sma_line(20);
  // The `_before` lines are the same averages read at shift 2, one candle before the default shift
  // 1. A crossing needs both pairs to match in all but the shift.
  const V fast_before = sma_line(5, 2);
  const V slow_before = sma_line(20, 2);
  GraphBuilder builder = builder_on();
  // Strictly above now and at or below one candle earlier is just what the crossing node tests, so
  // the part carries no note and is not marked as different.
  const SeriesOutcome exact =
      built(builder, testing::all({cmp(Op::gt, fast, slow, 1), cmp(Op::le, fast_before, slow_before, 2)}));
  EXPECT_EQ(node_of(builder, exact->node).kind, "official.cross_above@1");
  EXPECT_EQ(exact->label, "SMA(5) crosses above SMA(20)");
  EXPECT_TRUE(exact->notes.empty());
  EXPECT_FALSE(exact->different);

  // Here the equal case sits on the other side. With fast 1 and slow 2 earlier and both at 2 now,
  // the code's condition holds, but the node, which wants fast strictly above, stays at 0. The
  // part is therefore marked as different.
  const SeriesOutcome loose =
      built(builder, testing::all({cmp(Op::ge, fast, slow, 3), cmp(Op::lt, fast_before, slow_before, 4)}));
  EXPECT_EQ(node_of(builder, loose->node).kind, "official.cross_above@1");
  EXPECT_EQ(loose->notes, (std::vector<std::string>{kCrossingNote}));
  EXPECT_TRUE(loose->different);

  // A series against the same number at both shifts crosses a level: RSI 28 earlier and 33 now
  // passes 30 upwards.
  const SeriesOutcome level = built(builder, testing::all({cmp(Op::gt, rsi_at(1), num(30), 5),
                                                           cmp(Op::le, rsi_at(2), num(30), 6)}));
  EXPECT_EQ(node_of(builder, level->node).kind, "official.cross_above_level@1");
  // The direction lies in the node's kind, so the level is its only param.
  EXPECT_EQ(node_of(builder, level->node).params, (Json{{"level", 30.0}}));
  EXPECT_EQ(level->label, "RSI(14) crosses above 30");

  // The earlier member may come first.
  const SeriesOutcome downward =
      built(builder, testing::all({cmp(Op::ge, rsi_at(2), num(70), 7), cmp(Op::lt, rsi_at(1), num(70), 8)}));
  // The member at shift 1 sets the direction, wherever it stands in the list: below 70 now and at
  // or above 70 earlier is a downward crossing.
  EXPECT_EQ(node_of(builder, downward->node).kind, "official.cross_below_level@1");

  // Another level one candle earlier is no crossing.
  GraphBuilder apart = builder_on();
  // The levels 30 and 31 differ, so the members do not pair up and stay two comparisons under a
  // plain And.
  const SeriesOutcome two =
      built(apart, testing::all({cmp(Op::gt, rsi_at(1), num(30), 9), cmp(Op::le, rsi_at(2), num(31), 10)}));
  EXPECT_EQ(node_of(apart, two->node).kind, "official.and@1");
  // Labels count candles back from shift 1, so a value at shift 2 reads "1 candle earlier".
  EXPECT_EQ(two->label, "RSI(14) > 30 AND RSI(14), 1 candle earlier <= 31");
}

TEST(ConditionsTest, AndAndOrChainTheirMembers) {
  const V fast = sma_line(5);
  const V slow = sma_line(20);
  GraphBuilder builder = builder_on();
  // Members 1 and 3 cross; member 2 follows the crossing under one And.
  const SeriesOutcome three = built(builder, testing::all({cmp(Op::gt, fast, slow, 1), cmp(Op::gt, close_at(), num(2), 2),
                                                           cmp(Op::le, sma_line(5, 2), sma_line(20, 2), 3)}));
  // The crossing takes the place of its first member, so it is named before the close even though
  // its second half came last in the list.
  EXPECT_EQ(three->label, "SMA(5) crosses above SMA(20) AND close > 2");
  const strategy::GraphNode& joined = node_of(builder, three->node);
  EXPECT_EQ(joined.kind, "official.and@1");
  const std::vector<std::string> wires = wires_of(builder);
  // Two parts are left once the crossing is found, so a single And joins them and one wire ends in
  // its left port.
  EXPECT_EQ(std::ranges::count_if(wires, [&](const std::string& w) { return w.ends_with(three->node + ".left"); }), 1);

  GraphBuilder either = builder_on();
  // The three comparisons read one shared close node, mql-1, and become mql-2, mql-3 and mql-4.
  const SeriesOutcome any = built(either, testing::any({cmp(Op::gt, close_at(), num(1), 4),
                                                        cmp(Op::gt, close_at(), num(2), 5),
                                                        cmp(Op::gt, close_at(), num(3), 6)}));
  // An Or puts its label in brackets, while the And labels in these tests have none.
  EXPECT_EQ(any->label, "(close > 1 OR close > 2 OR close > 3)");
  // Joins take two parts at a time, so three members need two Or nodes.
  EXPECT_EQ(std::ranges::count(kinds_of(either), std::string("official.or@1")), 2);
  // Every member is built before the first join: (a or b) or c.
  EXPECT_EQ(wires_of(either), (std::vector<std::string>{"mql-1 -> mql-2.series", "mql-1 -> mql-3.series",
                                                        "mql-1 -> mql-4.series", "mql-2 -> mql-5.left",
                                                        "mql-3 -> mql-5.right", "mql-5 -> mql-6.left",
                                                        "mql-4 -> mql-6.right"}));
}

TEST(ConditionsTest, ARecordedNameLabelsTheComparison) {
  ValueRegistry& registry = value_registry_access();
  // The name is looked up by this id alone, and no other comparison in these tests is given it.
  const std::int64_t id = -900;
  (void)value_registry_insert(registry, id, "stop was set last", Op::ge);
  const V since = S(S::CandlesSince{Shared(cmp(Op::gt, close_at(), num(1), 1)), 3});
  GraphBuilder builder = builder_on();
  // The recorded name replaces the comparison's own text. The value is read at shift 3, two
  // candles back from shift 1, and the suffix says so.
  EXPECT_EQ(build_comparison(builder, Op::ge, since, num(2), id)->label, "stop was set last, 2 candles earlier");
  // "<" is the opposite of the recorded ">=", so the same name is used with "not" in front.
  EXPECT_EQ(build_comparison(builder, Op::lt, since, num(2), id)->label, "not stop was set last, 2 candles earlier");
  // The name does not depend on the operands: a close under this id gets it too, and at shift 1
  // there is no suffix.
  EXPECT_EQ(build_comparison(builder, Op::ge, close_at(), num(2), id)->label, "stop was set last");
  // Nothing is recorded under the next id, so the label falls back to the operands and the
  // operator.
  EXPECT_EQ(build_comparison(builder, Op::ge, close_at(), num(2), id + 1)->label, "close >= 2");
}

TEST(ConditionsTest, WhatCannotBeBuiltIsRefused) {
  struct Row {
    C cond;
    FindingText refusal;
  };
  // Empty lists are refused, not read as true or false. close * 0 counts as a constant because no
  // series is left in it, so it gets the same refusal as 1 > 2. The last two rows put the member
  // that cannot be built after and before a good one; either way the whole list is refused.
  const std::vector<Row> rows = {
      {C::constant(true),
       finding_new("A condition that does not depend on candles", "It is always true or always false.")},
      {C::Not{Shared(testing::unknown_cond(1))},
       finding_new("A condition VELMAR cannot follow", "Part of it cannot be built from candles.")},
      {testing::unknown_cond(2),
       finding_new("A condition VELMAR cannot follow", "Part of it cannot be built from candles.")},
      {testing::all({}), finding_new("An empty condition", "")},
      {testing::any({}), finding_new("An empty condition", "")},
      {cmp(Op::gt, num(1), num(2), 3), finding_new("A comparison between constants", "It does not depend on candles.")},
      {cmp(Op::gt, binary_value("*", close_at(), num(0)), num(2), 4),
       finding_new("A comparison between constants", "It does not depend on candles.")},
      // The first refused member refuses the whole list.
      {testing::any({cmp(Op::gt, close_at(), num(1), 5), testing::unknown_cond(6)}),
       finding_new("A condition VELMAR cannot follow", "Part of it cannot be built from candles.")},
      {testing::all({cmp(Op::gt, V::text("x"), num(1), 7), cmp(Op::gt, close_at(), num(1), 8)}),
       finding_new("A value VELMAR cannot compare", "It is not a price, an indicator value or a number.")},
  };
  for (const Row& row : rows) {
    // Names the condition in the failure output, since the rows share one expectation.
    SCOPED_TRACE(testing::text_of(row.cond));
    // A fresh builder per row keeps nodes placed for one condition out of the next.
    GraphBuilder builder = builder_on();
    // The whole finding is compared, so the detail text has to match as well as the title.
    EXPECT_EQ(build_condition(builder, row.cond).error(), row.refusal);
  }
}

TEST(ConditionsTest, AQuotientOfSeriesIsBuiltWithItsNode) {
  GraphBuilder builder = builder_on();
  // A constant factor can move onto the level, but dividing by another series cannot, so the
  // quotient needs a node of its own and the level stays 1.
  const SeriesOutcome part = built(builder, cmp(Op::gt, binary_value("/", close_at(), open_at()), num(1), 1));
  EXPECT_EQ(kinds_of(builder).back(), "official.compare_level@1");
  EXPECT_EQ(std::ranges::count(kinds_of(builder), std::string("official.divide@1")), 1);
  EXPECT_EQ(part->label, "close / open > 1");
}

}  // namespace
}  // namespace velmar::mql5
