/*
 * Runs symbolic values through the arithmetic builder and checks the labels, node kinds,
 * parameters, notes and refusal texts that come out. Many cases go through series_of_value, which
 * reaches the folding and the single operations through its recursion; scale and offset handling
 * and level building are also called directly. Where a test counts or lists nodes, it relies on
 * the builder keeping all nodes placed so far, so it matters whether cases share a builder or
 * start a new one.
 */
#include "mql5/graph/arithmetic.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "mql5/graph/testing/graph_fixture.hpp"

namespace velmar::mql5 {
namespace {

using support::Json;
using testing::builder_on;
using testing::calc;
using testing::choice;
using testing::close_at;
using testing::kinds_of;
using testing::node_of;
using testing::num;
using testing::price;
using V = SymbolicValue;

const V close = close_at(1);
const V open = price(PriceField::open);
const V high = price(PriceField::high);
const V low = price(PriceField::low);

// The same detail is expected for each calculation without a node; only the title tells them
// apart.
constexpr const char* kNoNodeDetail =
    "VELMAR's arithmetic nodes add, subtract, multiply, divide and take the absolute value. This calculation has no "
    "node yet.";

// Unwraps an outcome that should be a series. On a number or a refusal it records a failure and
// returns an empty part, so the test carries on to its other checks instead of throwing.
TranslatedPart part_of(const OperandOutcome& operand) {
  const bool series = operand.has_value() && std::holds_alternative<TranslatedPart>(*operand);
  EXPECT_TRUE(series) << (operand ? "a constant" : operand.error().title);
  return series ? std::get<TranslatedPart>(*operand) : TranslatedPart{};
}

// What one built value is: its label, the kinds of the nodes made for it and the last node's params.
struct Built {
  std::string label;
  std::vector<std::string> kinds;
  Json params;
};
// A new builder for each value keeps the list of kinds to the nodes of that value alone. A value
// that made no nodes gets a null Json as its params.
Built build(const V& value) {
  GraphBuilder builder = builder_on();
  const TranslatedPart part = part_of(series_of_value(builder, value));
  return {part.label, kinds_of(builder), builder.nodes().empty() ? Json() : builder.nodes().back().params};
}

TEST(ArithmeticTest, NumbersAndTruthsAreConstantsAndOtherValuesAreRefused) {
  GraphBuilder builder = builder_on();
  EXPECT_EQ(std::get<double>(*series_of_value(builder, num(2.5))), 2.5);
  EXPECT_EQ(std::get<double>(*series_of_value(builder, V::boolean(true))), 1.0);
  EXPECT_EQ(std::get<double>(*series_of_value(builder, V::boolean(false))), 0.0);
  EXPECT_EQ(std::get<double>(*series_of_value(builder, calc("*", num(2), num(3)))), 6.0);
  // The second operand of "abs" is only there because a calculation has two sides; its value does
  // not affect the result.
  EXPECT_EQ(std::get<double>(*series_of_value(builder, calc("abs", num(-2), num(0)))), 2.0);
  const FindingText cannot =
      finding_new("A value VELMAR cannot compare", "It is not a price, an indicator value, the clock or a number.");
  for (const V& value : {V::text("x"), V::named_constant("MODE_SMA"), V(), choice(testing::p(1), close, open),
                         V::condition(testing::p(2)), V::unknown(ReasonKind::loop, "a loop"), calc("+", close, V())}) {
    // The same finding comes back whether the unsupported value is the whole value or one side of
    // a calculation, as in the last case.
    EXPECT_EQ(series_of_value(builder, value).error(), cannot) << testing::text_of(value);
  }
  // The one node is from the last case above, close plus an empty value: the left side was built
  // before the right side was refused. The folded numbers and the other refusals placed nothing.
  EXPECT_EQ(kinds_of(builder), std::vector<std::string>{"official.price_series@1"});  // made before a refusal
}

TEST(ArithmeticTest, CalculationsWithAConstantBecomeOneNodeOrNone) {
  // In the first two cases, times 1 and plus 0, no arithmetic node is made, so the last node is
  // still the price series and its own params are expected. In the others the last node is the
  // arithmetic one: 10 - close is multiplied by -1 first, and the amount 10 belongs to the add
  // node after it.
  const std::vector<std::pair<V, Built>> cases = {
      {calc("*", close, num(1)),
       {"close", {"official.price_series@1"}, {{"instrument", "SAMPLE:ALPHA"}, {"timeframe", "run"}}}},
      {calc("+", close, num(0)),
       {"close", {"official.price_series@1"}, {{"instrument", "SAMPLE:ALPHA"}, {"timeframe", "run"}}}},
      {calc("*", close, num(2)),
       {"close * 2", {"official.price_series@1", "official.multiply_by@1"}, {{"factor", 2.0}}}},
      {calc("*", num(2), close),
       {"close * 2", {"official.price_series@1", "official.multiply_by@1"}, {{"factor", 2.0}}}},
      {calc("-", close, num(0.5)),
       {"close - 0.5", {"official.price_series@1", "official.add_number@1"}, {{"amount", -0.5}}}},
      {calc("+", num(3), close),
       {"close + 3", {"official.price_series@1", "official.add_number@1"}, {{"amount", 3.0}}}},
      {calc("-", num(10), close),
       {"close * -1 + 10",
        {"official.price_series@1", "official.multiply_by@1", "official.add_number@1"},
        {{"amount", 10.0}}}},
      {calc("/", close, num(4)),
       {"close / 4", {"official.price_series@1", "official.multiply_by@1"}, {{"factor", 0.25}}}},
      {calc("abs", calc("-", high, low), num(0)),
       {"|high - low|",
        {"official.candles@1", "official.candle_field@1", "official.candle_field@1", "official.subtract@1",
         "official.absolute@1"},
        Json::object()}},
  };
  for (const auto& [value, expected] : cases) {
    const Built built = build(value);
    EXPECT_EQ(built.label, expected.label);
    EXPECT_EQ(built.kinds, expected.kinds) << expected.label;
    EXPECT_EQ(built.params, expected.params) << expected.label;
  }
}

TEST(ArithmeticTest, CalculationsBetweenSeriesAreArithmeticNodesWithBracketedLabels) {
  GraphBuilder builder = builder_on();
  const TranslatedPart range = part_of(series_of_value(builder, calc("-", high, low)));
  EXPECT_EQ(range.label, "high - low");
  EXPECT_EQ(node_of(builder, range.node).kind, "official.subtract@1");
  // The edges of a two-input node are added left first, so the newest edge is the one into
  // "right".
  EXPECT_EQ(builder.edges().back().target_port, "right");
  EXPECT_EQ(part_of(series_of_value(builder, calc("*", calc("-", high, low), num(2)))).label, "(high - low) * 2");
  // The brackets keep the meaning: without them the text would read as close minus high minus low.
  // The sum on the next line needs none.
  EXPECT_EQ(part_of(series_of_value(builder, calc("-", close, calc("-", high, low)))).label, "close - (high - low)");
  EXPECT_EQ(part_of(series_of_value(builder, calc("+", close, calc("-", high, low)))).label, "close + high - low");
  EXPECT_EQ(part_of(series_of_value(builder, calc("/", calc("+", high, low), num(2)))).label, "(high + low) / 2");
  EXPECT_EQ(part_of(series_of_value(builder, calc("/", calc("+", high, low), close))).label, "(high + low) / close");

  const V volume = price(PriceField::volume);
  // A price times a volume is accepted, unlike the price times a price further down, which is
  // refused for its unit.
  const TranslatedPart turnover = part_of(series_of_value(builder, calc("*", close, volume)));
  EXPECT_EQ(turnover.label, "close * volume");
  EXPECT_EQ(node_of(builder, turnover.node).kind, "official.multiply@1");
  EXPECT_TRUE(turnover.different);  // the volume's note travels with it
  EXPECT_EQ(turnover.notes.size(), 1u);

  // The arithmetic itself has a node; this refusal is about the units of its two inputs.
  EXPECT_EQ(series_of_value(builder, calc("*", close, open)).error(),
            finding_new("Values with different units",
                        "A price times a price has no unit VELMAR can work with. Multiply a price by a ratio, a plain "
                        "number or a volume."));
}

TEST(ArithmeticTest, CalculationsWithoutANodeAreRefusedByWhatTheyAre) {
  // The second number is a filler for calculations of one value, such as "sqrt". The last two
  // cases are divisions by zero, refused even when both sides are numbers, where folding would
  // otherwise apply.
  const std::vector<std::pair<V, std::string>> cases = {
      {calc("max", high, low), "The larger of two values of a series"},
      {calc("min", high, num(1)), "The smaller of two values of a series"},
      {calc("pow", close, num(2)), "A power of a series"},
      {calc("sqrt", close, num(0)), "A square root of a series"},
      {calc("round", close, num(0)), "Rounding of a series"},
      {calc("floor", close, num(0)), "Rounding of a series"},
      {calc("ceil", close, num(0)), "Rounding of a series"},
      {calc("%", close, num(2)), "A calculation of a series"},
      {calc("/", close, num(0)), "A calculation of a series"},
      {calc("/", num(1), num(0)), "A calculation of a series"},
  };
  for (const auto& [value, title] : cases) {
    GraphBuilder builder = builder_on();
    // The titles differ by calculation, while "%" and division by zero share the general one.
    EXPECT_EQ(series_of_value(builder, value).error(), finding_new(title, kNoNodeDetail));
  }
  GraphBuilder builder = builder_on();
  EXPECT_EQ(series_of_value(builder, calc("/", num(1), close)).error(),
            finding_new("A number divided by a series",
                        "VELMAR divides a series by a number or by another series, not a number by a series."));
}

TEST(ArithmeticTest, FactorsAndAmountsAreRoundedToSixDecimalsWithANote) {
  GraphBuilder builder = builder_on();
  // 1 / 3 is 0.3333333333333333 and is stored as 0.333333. The label keeps the divisor from the
  // code, and the lost digits appear as a note and as the mark that the result differs.
  const TranslatedPart third = part_of(series_of_value(builder, calc("/", close, num(3))));
  EXPECT_EQ(third.label, "close / 3");
  EXPECT_EQ(node_of(builder, third.node).params, Json({{"factor", 0.333333}}));
  EXPECT_EQ(third.notes,
            std::vector<std::string>{"0.3333333333333333 is rounded to 0.333333, VELMAR's precision for factors."});
  EXPECT_TRUE(third.different);
  // The amount rounds to 1 and the label shows the rounded amount, not the written one.
  EXPECT_EQ(part_of(series_of_value(builder, calc("+", close, num(1.0000004)))).label, "close + 1");

  // Rounded to six decimals this factor would be 0 and wipe out the series, so it is refused
  // instead of rounded.
  EXPECT_EQ(series_of_value(builder, calc("*", close, num(0.0000004))).error().title, "A number too small for VELMAR");
  // The divisor is not zero, but its reciprocal is too large for a double and becomes infinity.
  EXPECT_EQ(series_of_value(builder, calc("/", close, num(1e-320))).error().title, "A number VELMAR cannot store");
  EXPECT_EQ(series_of_value(builder, calc("+", close, num(std::numeric_limits<double>::infinity()))).error().title,
            "A number VELMAR cannot store");
  // Seven zeros lose nothing to rounding, so the precision check lets this factor through; it is
  // refused as a setting of the node.
  EXPECT_EQ(series_of_value(builder, calc("*", close, num(1e7))).error().title,
            "A setting Multiply by number does not accept");
}

TEST(ArithmeticTest, AScaleAndAnOffsetBecomeNodesInThatOrder) {
  GraphBuilder builder = builder_on();
  // The price node only stands in as an input; the label is set by hand, so the order of the steps
  // can be read from the text.
  TranslatedPart momentum = new_built_part(*builder.place_node("official.price_series@1", {}, {}), "Momentum(14)");
  momentum.scale = 0.5;
  momentum.offset = 100;
  const SeriesOutcome applied = apply_scale_offset(builder, momentum);
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(applied->label, "Momentum(14) * 0.5 + 100");
  EXPECT_EQ(applied->scale, 1.0);
  EXPECT_EQ(applied->offset, 0.0);
  EXPECT_EQ(kinds_of(builder),
            (std::vector<std::string>{"official.price_series@1", "official.multiply_by@1", "official.add_number@1"}));
  // With scale 1 and offset 0 the part passes through untouched, and the builder still has the
  // three nodes from above.
  const SeriesOutcome unchanged = apply_scale_offset(builder, new_built_part("mql-1", "close"));
  EXPECT_EQ(unchanged->node, "mql-1");
  EXPECT_EQ(builder.nodes().size(), 3u);
}

TEST(ArithmeticTest, ALevelIsASeriesWhoseUnitIsAPrice) {
  GraphBuilder builder = builder_on();
  const SeriesOutcome low_level = build_level(builder, low);
  ASSERT_TRUE(low_level.has_value());
  EXPECT_EQ(low_level->label, "low");
  // Taking a plain amount from a price leaves the unit a price, so the result is still a level.
  EXPECT_TRUE(build_level(builder, calc("-", close, num(0.001))).has_value());

  EXPECT_EQ(build_level(builder, num(1.2345)).error(),
            finding_new("A price written as a number",
                        "VELMAR's levels come from candles. A fixed price in the code is not carried over."));
  const FindingText not_a_price =
      finding_new("A level that is not a price",
                  "Stop level and target level take prices, such as a session low or a close minus an amount.");
  // Volume, a ratio of two prices and an hour can each be built as a series; it is the unit check
  // at the end that turns them down.
  EXPECT_EQ(build_level(builder, price(PriceField::volume)).error(), not_a_price);
  EXPECT_EQ(build_level(builder, calc("/", close, open)).error(), not_a_price);
  EXPECT_EQ(build_level(builder, testing::time_part(TimePartKind::hour)).error(), not_a_price);

  const FindingText chosen = finding_new("A level chosen between two prices",
                                         "The code picks this price from two with a condition, such as the larger "
                                         "of two targets. VELMAR's level is one price, so it is not carried over.");
  // Both branches are prices, so the refusal is due to the choice itself and not to a unit.
  const V two_lows = choice(testing::p(1), low, price(PriceField::low, 2));
  EXPECT_EQ(build_level(builder, two_lows).error(), chosen);
  // The choice lies two calculations deep, which shows that the search covers the whole value and
  // not just its top.
  EXPECT_EQ(build_level(builder, calc("-", close, calc("*", two_lows, num(2)))).error(), chosen);
  // Text holds no choice, so it passes the first check and gets the refusal of series_of_value.
  EXPECT_EQ(build_level(builder, V::text("x")).error().title, "A value VELMAR cannot compare");
}

}  // namespace
}  // namespace velmar::mql5
