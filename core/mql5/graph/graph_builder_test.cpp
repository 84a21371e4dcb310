/*
 * Places nodes on a GraphBuilder and compares the ids, edges, output units, refusals and finished
 * layout with exact values. One helper expects a placement to succeed and returns the id that
 * later inputs name as their source; the other expects a refusal and checks that neither the node
 * list nor the edge list changed size. The unit tests run on a registry extended with USD, EUR and
 * any-price kinds. Ids count up in placement order within one builder, so a placement added ahead
 * of an asserted id changes the expected text.
 */
#include "mql5/graph/graph_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "composition/official_definitions.hpp"
#include "mql5/graph/testing/graph_fixture.hpp"

namespace velmar::mql5 {
namespace {

using composition::Definition;
using composition::Unit;
using composition::UnitRule;
using support::Json;
using testing::builder_on;
using testing::kinds_of;
using testing::node_of;
using testing::wires_of;

constexpr const char* kDifferentUnitsDetail =
    "VELMAR adds, subtracts and compares values of the same unit only, such as two prices. A price and an RSI, or a "
    "price and a volume, do not mix.";

// A failed placement is reported without stopping the test and returns an empty id, so failures
// further down may only follow from the first one reported.
std::string placed(GraphBuilder& builder, std::string_view kind, const NodeParams& params = {},
                   const NodeInputs& inputs = {}) {
  StepOutcome<std::string> id = builder.place_node(kind, params, inputs);
  EXPECT_TRUE(id.has_value()) << kind << ": " << (id ? "" : id.error().title + " / " + id.error().detail);
  return id.value_or("");
}

// The list sizes are taken before and after the call, so a refusal that left a node or an edge
// behind fails here. Sizes are compared, not contents.
FindingText refusal(GraphBuilder& builder, std::string_view kind, const NodeParams& params = {},
                    const NodeInputs& inputs = {}) {
  const std::size_t nodes = builder.nodes().size();
  const std::size_t edges = builder.edges().size();
  StepOutcome<std::string> id = builder.place_node(kind, params, inputs);
  EXPECT_FALSE(id.has_value()) << kind << " was placed as " << id.value_or("");
  EXPECT_EQ(builder.nodes().size(), nodes);
  EXPECT_EQ(builder.edges().size(), edges);
  // An unexpected success gives an empty FindingText, so the caller's comparison fails normally
  // and no absent error is read.
  return id ? FindingText{} : id.error();
}

// The official kinds and three of the tests' own: closes in USD and in EUR, and a kind whose
// input takes any price.
const composition::Registry& registry_with_currencies() {
  // Built on first use and kept until the program ends, so the returned reference stays valid for
  // any builder made from it.
  static const composition::Registry registry = [] {
    std::vector<Definition> definitions = composition::official_definitions();
    // Returns a copy, so the edits below leave the official entry alone. The id must exist in the
    // list, because the result of the search is dereferenced directly.
    const auto kind = [&](std::string_view id) { return *std::ranges::find(definitions, id, &Definition::kind); };
    Definition usd = kind("official.price_series@1");
    usd.kind = "test.usd_close@1";
    usd.output.unit = UnitRule::exact(Unit::price("USD"));
    // Copied after the USD edits, so the two kinds differ in nothing but their name and currency.
    Definition eur = usd;
    eur.kind = "test.eur_close@1";
    eur.output.unit = UnitRule::exact(Unit::price("EUR"));
    Definition any_price = kind("official.absolute@1");
    any_price.kind = "test.any_price@1";
    // Loosens the first input to any price. The exact currencies above sit on outputs, so together
    // they test both sides of the unit check.
    any_price.inputs[0].unit = UnitRule::price();
    definitions.insert(definitions.end(), {usd, eur, any_price});
    return *composition::index_definitions(std::move(definitions));
  }();
  return registry;
}

TEST(GraphBuilderTest, EqualRequestsShareOneNodeAndParamsInAnotherOrderMakeANewOne) {
  GraphBuilder builder = builder_on();
  const std::string close = placed(builder, "official.price_series@1", {{"timeframe", "run"}});
  EXPECT_EQ(close, "mql-1");
  const NodeParams level = {{"operator", "gt"}, {"level", 1.5}};
  const std::string first = placed(builder, "official.compare_level@1", level, {{"series", close}});
  EXPECT_EQ(placed(builder, "official.compare_level@1", level, {{"series", close}}), first);
  // Three calls leave two nodes and one edge: the repeated comparison added neither and returned
  // the id it got the first time.
  EXPECT_EQ(builder.nodes().size(), 2u);
  EXPECT_EQ(builder.edges().size(), 1u);

  // The pairs are the same and only their order differs. The id is mql-3 and not mql-4 because the
  // shared request above used up no number.
  const NodeParams swapped = {{"level", 1.5}, {"operator", "gt"}};
  EXPECT_EQ(placed(builder, "official.compare_level@1", swapped, {{"series", close}}), "mql-3");
  // 1.5 and "1.5", 14 and 14.0 are different requests.
  EXPECT_EQ(placed(builder, "official.sma@1", {{"period", 14.0}}, {{"series", close}}), "mql-4");
  EXPECT_EQ(placed(builder, "official.sma@1", {{"period", 14}}, {{"series", close}}), "mql-5");
}

TEST(GraphBuilderTest, NodesAndEdgesAreNumberedAndWiredFromTheirSourcesInTheGivenOrder) {
  GraphBuilder builder = builder_on();
  const std::string close = placed(builder, "official.price_series@1");
  const std::string fast = placed(builder, "official.sma@1", {{"period", 5.0}}, {{"series", close}});
  const std::string slow = placed(builder, "official.sma@1", {{"period", 20.0}}, {{"series", close}});
  const std::string cross = placed(builder, "official.cross_above@1", {}, {{"left", fast}, {"right", slow}});
  EXPECT_EQ(cross, "mql-4");
  ASSERT_EQ(builder.edges().size(), 4u);
  // The two averages took mql-e1 and mql-e2 for their links to the close, so the cross starts at
  // mql-e3. Its edges follow the order of its inputs, left before right.
  EXPECT_EQ(builder.edges()[2], (strategy::GraphEdge{"mql-e3", "mql-2", "value", "mql-4", "left"}));
  EXPECT_EQ(builder.edges()[3], (strategy::GraphEdge{"mql-e4", "mql-3", "value", "mql-4", "right"}));

  // The node holds every param of its kind, the given ones checked and the others defaulted.
  const strategy::GraphNode& sma = node_of(builder, fast);
  EXPECT_EQ(sma.kind, "official.sma@1");
  EXPECT_EQ(sma.params, Json({{"period", 5.0}}));
  EXPECT_EQ(node_of(builder, close).params, Json({{"instrument", "SAMPLE:ALPHA"}, {"timeframe", "run"}}));
  // Placing a node leaves it at the origin. Positions are given by finish().
  EXPECT_EQ(sma.x, 0.0);
  EXPECT_EQ(sma.y, 0.0);
}

TEST(GraphBuilderTest, TheLongEntryAndExitTakeTheirParamsAsGivenAndCarryASignal) {
  GraphBuilder builder = builder_on();
  const std::string close = placed(builder, "official.price_series@1");
  const std::string above =
      placed(builder, "official.compare_level@1", {{"operator", "gt"}, {"level", 1.0}}, {{"series", close}});
  // A made-up setting is accepted and stored unchanged, with no defaults added beside it. The same
  // kind of name on an official node is refused, as the "length" case in the next test shows.
  const std::string exit = placed(builder, "strategy.long_exit@1", {{"not_a_setting", 3}}, {{"signal", above}});
  EXPECT_EQ(node_of(builder, exit).params, Json({{"not_a_setting", 3}}));
  // unit_of gives null for an id it does not know, so the test stops here before the pointer is
  // dereferenced.
  ASSERT_NE(builder.unit_of(exit), nullptr);
  EXPECT_EQ(*builder.unit_of(exit), Unit::signal());
  const std::string entry =
      placed(builder, "strategy.long_entry@1", {{"position_size_pct", 100.0}}, {{"signal", above}, {"stop", close}});
  EXPECT_EQ(node_of(builder, entry).params, Json({{"position_size_pct", 100.0}}));
}

TEST(GraphBuilderTest, KindsAndParamsTheRegistryRefusesLeaveTheBuilderAsItWas) {
  GraphBuilder builder = builder_on();
  const std::string close = placed(builder, "official.price_series@1");
  EXPECT_EQ(refusal(builder, "official.no_such@1", {}, {{"series", close}}),
            finding_new("A node VELMAR does not have", "Unknown pinned definition: official.no_such@1"));

  const FindingText period = refusal(builder, "official.sma@1", {{"period", 0.0}}, {{"series", close}});
  EXPECT_EQ(period.title, "A setting Simple Moving Average does not accept");
  // Only the closing sentence is pinned. The wording ahead of it can change without breaking this
  // test.
  EXPECT_TRUE(period.detail.ends_with(". VELMAR's node takes other values.")) << period.detail;
  EXPECT_EQ(refusal(builder, "official.sma@1", {{"length", 3.0}}, {{"series", close}}).detail,
            "Unknown parameter: length VELMAR's node takes other values.");

  // No number without a JSON value reaches a node, not even one that is not checked.
  for (const double x : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(refusal(builder, "official.multiply_by@1", {{"factor", x}}, {{"series", close}}).title,
              "A number VELMAR cannot store");
    // The entry takes its params without a registry check, so this shows that the number check
    // does not depend on that one.
    EXPECT_EQ(refusal(builder, "strategy.long_entry@1", {{"take_profit_r", x}}, {}).title,
              "A number VELMAR cannot store");
  }
  // Seven refusals later, three above the loop and two in each of its two rounds, the close is
  // still the single node.
  EXPECT_EQ(kinds_of(builder), std::vector<std::string>{"official.price_series@1"});
}

TEST(GraphBuilderTest, InputsAreCheckedAgainstTheUnitRulesOfTheirPorts) {
  GraphBuilder builder(registry_with_currencies(), TimeframeArg::chart());
  const std::string close = placed(builder, "official.price_series@1");
  const std::string usd = placed(builder, "test.usd_close@1");
  const std::string eur = placed(builder, "test.eur_close@1");
  const std::string signal =
      placed(builder, "official.compare_level@1", {{"operator", "gt"}, {"level", 1.0}}, {{"series", close}});
  // The inner call places the candles first and its id becomes the input of the volume node.
  const std::string volume =
      placed(builder, "official.volume@1", {}, {{"candles", placed(builder, "official.candles@1")}});

  // A signal fed to a numeric input gets its own wording, not the general message about different
  // units.
  const FindingText as_number = refusal(builder, "official.sma@1", {{"period", 3.0}}, {{"series", signal}});
  EXPECT_EQ(as_number, finding_new("A condition used as a number",
                                   "A true or false condition cannot be added, "
                                   "multiplied, averaged or compared with a number."));
  // Both sides are prices, yet the currency is part of the unit, so USD and EUR do not add.
  EXPECT_EQ(refusal(builder, "official.add@1", {}, {{"left", usd}, {"right", eur}}),
            finding_new("Values with different units", kDifferentUnitsDetail));
  EXPECT_EQ(refusal(builder, "official.add@1", {}, {{"left", close}, {"right", volume}}).detail, kDifferentUnitsDetail);
  EXPECT_EQ(refusal(builder, "test.any_price@1", {}, {{"series", volume}}).detail, kDifferentUnitsDetail);
  // The opposite mistake, a price where a signal is due, gets the general units message.
  EXPECT_EQ(refusal(builder, "official.and@1", {}, {{"left", signal}, {"right", close}}).detail, kDifferentUnitsDetail);

  // An exact signal port takes a signal; an input of an unknown node or an unknown port goes unchecked.
  EXPECT_TRUE(builder.place_node("official.and@1", {}, {{"left", signal}, {"right", signal}}));
  // The same port refused a volume above and takes EUR here: a price rule looks at the sort of
  // unit and not at the currency.
  EXPECT_TRUE(builder.place_node("test.any_price@1", {}, {{"series", eur}}));
  // Left is USD, right names no existing node and "extra" is no port of the addition. Neither of
  // the last two is compared with USD, so the placement succeeds even though a EUR value is wired
  // in.
  const std::string sum = placed(builder, "official.add@1", {}, {{"left", usd}, {"right", "mql-999"}, {"extra", eur}});
  EXPECT_EQ(*builder.unit_of(sum), Unit::price("USD"));
  // The unchecked input still becomes an edge, and the last one, since it was given last.
  EXPECT_EQ(builder.edges().back().target_port, "extra");
}

TEST(GraphBuilderTest, OutputUnitsFollowTheRuleOfTheOutputPort) {
  GraphBuilder builder(registry_with_currencies(), TimeframeArg::chart());
  const std::string close = placed(builder, "official.price_series@1");
  const std::string usd = placed(builder, "test.usd_close@1");
  const std::string candles = placed(builder, "official.candles@1");
  const std::string volume = placed(builder, "official.volume@1", {}, {{"candles", candles}});
  const auto unit = [&](const std::string& id) {
    // An unknown id gives a unit that no expectation below uses, so a missing node shows up as a
    // mismatch and not as a null dereference.
    return builder.unit_of(id) ? *builder.unit_of(id) : Unit::measure("none");
  };

  EXPECT_EQ(unit(close), Unit::price("quote"));  // a price rule names no currency
  EXPECT_EQ(unit(usd), Unit::price("USD"));
  EXPECT_EQ(unit(volume), Unit::quantity());
  EXPECT_EQ(unit(placed(builder, "official.candle_field@1", {{"field", "high"}}, {{"candles", candles}})),
            Unit::price("quote"));
  EXPECT_EQ(unit(placed(builder, "official.sma@1", {{"period", 3.0}}, {{"series", usd}})), Unit::price("USD"));
  // A volume counts as a plain amount here: price times quantity stays a price and keeps the
  // currency of the left input.
  EXPECT_EQ(unit(placed(builder, "official.multiply@1", {}, {{"left", usd}, {"right", volume}})), Unit::price("USD"));
  EXPECT_EQ(unit(placed(builder, "official.divide@1", {}, {{"left", close}, {"right", close}})), Unit::ratio());
  // Price divided by price is a ratio, as above, but with no right input there is nothing to
  // cancel and the left unit stays.
  EXPECT_EQ(unit(placed(builder, "official.divide@1", {}, {{"left", close}})), Unit::price("quote"));
  EXPECT_EQ(builder.unit_of("mql-999"), nullptr);

  EXPECT_EQ(refusal(builder, "official.multiply@1", {}, {{"left", close}, {"right", close}}),
            finding_new("Values with different units",
                        "A price times a price has no unit VELMAR can work with. Multiply a price by a ratio, a plain "
                        "number or a volume."));
}

TEST(GraphBuilderTest, FinishLaysTheNodesOutInColumnsWithTheStrategyNodesLast) {
  GraphBuilder builder = builder_on();
  const std::string close = placed(builder, "official.price_series@1");
  const std::string average = placed(builder, "official.sma@1", {{"period", 20.0}}, {{"series", close}});
  const std::string above =
      placed(builder, "official.compare@1", {{"operator", "gt"}}, {{"left", close}, {"right", average}});
  placed(builder, "strategy.long_entry@1", {}, {{"signal", above}});
  const std::string below =
      placed(builder, "official.compare_level@1", {{"operator", "lt"}, {"level", 1.0}}, {{"series", close}});
  placed(builder, "strategy.long_exit@1", {}, {{"signal", below}});

  // finish() is called on an rvalue and the builder is not used again afterwards.
  const strategy::GraphDocument graph = std::move(builder).finish();
  std::vector<std::pair<double, double>> positions;
  for (const strategy::GraphNode& n : graph.nodes) positions.emplace_back(n.x, n.y);
  // Columns are 300 apart and rows 170, both starting at 80. The close is in column 0, the average
  // in 1, the first comparison in 2 and the entry in 3. The second comparison reads the close
  // directly, so it takes row 1 of column 1. The exit is one step behind it, yet it goes to column
  // 3 beside the entry and not to column 2.
  EXPECT_EQ(positions, (std::vector<std::pair<double, double>>{
                           {80, 80}, {380, 80}, {680, 80}, {980, 80}, {380, 250}, {980, 250}}));
  // One edge each for the average, the entry, the second comparison and the exit, and two for the
  // first comparison.
  EXPECT_EQ(graph.edges.size(), 6u);
  EXPECT_EQ(graph.format_version, 1u);
  EXPECT_EQ(graph.viewport, (strategy::Viewport{0.0, 0.0, 1.0}));

  // Finishing a builder with no nodes gives an empty document, not an error.
  const strategy::GraphDocument empty = std::move(builder_on()).finish();
  EXPECT_TRUE(empty.nodes.empty());
  EXPECT_TRUE(empty.edges.empty());
}

TEST(GraphBuilderTest, ADifferenceNoteIsKeptOnceAndAlwaysMarksThePart) {
  TranslatedPart part = new_built_part("mql-1", "close");
  part = add_difference_note(std::move(part), "A");
  part = add_difference_note(std::move(part), "B");
  // The repeated "A" adds no third note and does not move behind "B".
  part = add_difference_note(std::move(part), "A");
  EXPECT_EQ(part.notes, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(part.different);
}

}  // namespace
}  // namespace velmar::mql5
