/*
 * Checks the unit rules with a table of operand pairs, then the definition table in two ways: as
 * rendered rows passed through the registry, and by the texts and parameters of chosen entries.
 * The tests share only the expected error messages and need no order among themselves. Entries are
 * picked by position, so they depend on the row order that the rendered table fixes.
 */
#include "composition/arithmetic_kinds.hpp"

#include <gtest/gtest.h>

#include "composition/registry.hpp"

namespace velmar::composition {
namespace {

// The messages are written out again rather than taken from the code under test, so any change of
// wording there has to be repeated here.
const std::string kPriceTimesPrice =
    "A price times a price has no unit VELMAR can work with. Multiply a price by a ratio, a plain number or a volume.";
const std::string kCannotMultiply = "These two units cannot be multiplied. Multiply by a ratio or a plain number.";
const std::string kCurrencies =
    "These prices are in different currencies. Their quotient has no unit VELMAR can work with.";
const std::string kCannotDivide =
    "These two units cannot be divided. Divide values of the same unit, or divide by a ratio.";

TEST(ArithmeticUnit, Algebra) {
  const Unit usd = Unit::price("USD"), eur = Unit::price("EUR"), volume = Unit::quantity(), ratio = Unit::ratio();
  // Two measures with different names show that division compares whole units: yield over yield is
  // a ratio, yield over yen is refused.
  const Unit signal = Unit::signal(), yield = Unit::measure("Percent"), yen = Unit::measure("Yen per euro");
  struct Case {
    ArithmeticOp op;
    Unit left, right;
    // A Unit stands for success, a string for the message of an expected failure.
    std::variant<Unit, std::string> expected;
  };
  // First the operations that keep the left unit, where a different right unit proves it is
  // ignored, then multiply, then divide. Price and volume appear in both orders because each order
  // has its own branch.
  std::vector<Case> cases = {
      {ArithmeticOp::add, usd, eur, usd},  // the ports make both equal; nothing is compared here
      {ArithmeticOp::subtract, yield, usd, yield},
      {ArithmeticOp::multiply_by, usd, signal, usd},
      {ArithmeticOp::add_number, ratio, usd, ratio},
      {ArithmeticOp::absolute, volume, usd, volume},
      {ArithmeticOp::multiply, usd, volume, usd},
      {ArithmeticOp::multiply, volume, eur, eur},
      {ArithmeticOp::multiply, ratio, signal, signal},
      {ArithmeticOp::multiply, usd, ratio, usd},
      {ArithmeticOp::multiply, ratio, ratio, ratio},
      {ArithmeticOp::multiply, usd, usd, kPriceTimesPrice},
      {ArithmeticOp::multiply, usd, eur, kPriceTimesPrice},
      {ArithmeticOp::multiply, volume, volume, kCannotMultiply},
      {ArithmeticOp::multiply, signal, usd, kCannotMultiply},
      {ArithmeticOp::multiply, yield, volume, kCannotMultiply},
      {ArithmeticOp::divide, usd, usd, ratio},
      {ArithmeticOp::divide, yield, yield, ratio},
      {ArithmeticOp::divide, volume, volume, ratio},
      {ArithmeticOp::divide, usd, ratio, usd},
      {ArithmeticOp::divide, signal, ratio, signal},
      {ArithmeticOp::divide, usd, eur, kCurrencies},
      {ArithmeticOp::divide, yield, yen, kCannotDivide},
      {ArithmeticOp::divide, usd, volume, kCannotDivide},
      {ArithmeticOp::divide, ratio, usd, kCannotDivide},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    auto result = arithmetic_unit(c.op, c.left, c.right);
    if (const Unit* unit = std::get_if<Unit>(&c.expected)) {
      // The cases share one assertion, so the index is what tells which of them failed.
      EXPECT_EQ(result, *unit) << "case " << i;
    } else {
      // Compares code and message together, so a refusal from the wrong branch fails too: USD over
      // EUR must name the currencies, not give the general text.
      EXPECT_EQ(result.error(), CodedError::make("unit", std::get<std::string>(c.expected))) << "case " << i;
    }
  }
}

TEST(ArithmeticKinds, TablePassesTheRegistryChecks) {
  std::vector<Definition> all = arithmetic_definitions();
  // Each definition becomes one line, such as "official.divide@1 Divide left:L right:R -> O", so a
  // single comparison covers order, kind, label, port ids and unit variables.
  std::vector<std::string> rows;
  for (const auto& d : all) {
    std::string units;
    for (const auto& p : d.inputs) units += p.id + ":" + p.unit.variable_name() + " ";
    rows.push_back(d.kind + " " + d.label + " " + units + "-> " + d.output.unit.variable_name());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "official.add@1 Add left:U right:U -> U",
                      "official.subtract@1 Subtract left:U right:U -> U",
                      "official.multiply@1 Multiply left:L right:R -> O",
                      "official.divide@1 Divide left:L right:R -> O",
                      "official.multiply_by@1 Multiply by number series:U -> U",
                      "official.add_number@1 Add number series:U -> U",
                      "official.absolute@1 Absolute value series:U -> U",
                  }));
  // The seven kinds are indexed alone, without the base kinds, since their bodies are primitives
  // that refer to no other definition.
  EXPECT_TRUE(index_definitions(all));
}

TEST(ArithmeticKinds, DeclarationsAndTexts) {
  std::vector<Definition> all = arithmetic_definitions();
  for (const auto& d : all) {
    EXPECT_EQ(d.category, "operation") << d.kind;
    // The builders take one text for both fields.
    EXPECT_EQ(d.summary, d.docs.formula) << d.kind;
    EXPECT_EQ(d.preview, (PreviewSpec{"series", std::nullopt})) << d.kind;
    for (const auto& p : d.inputs) EXPECT_EQ(p.alignment, "A") << d.kind;
  }
  // Positions follow the table: 0 is add, 3 divide, 4 multiply_by, 5 add_number and 6 absolute.
  EXPECT_EQ(all[3].body.primitive()->sub_operation(), Primitive::SubOperation(ArithmeticOp::divide));
  EXPECT_EQ(all[3].docs.example, "Close 110, 90 over SMA 100, 0 -> 1.1, null");
  // One entry from each builder is enough for these texts, because the builder sets them the same
  // way for each of its kinds.
  EXPECT_EQ(all[0].docs.warmup, "None of its own. The result starts where both inputs are known.");
  EXPECT_EQ(all[0].docs.missing,
            "Unknown wherever either input is unknown. Nothing is filled in and no other candle is read.");
  EXPECT_EQ(all[6].docs.warmup, "None of its own. The result starts where the input is known.");
  EXPECT_EQ(all[6].docs.missing, "Unknown wherever the input is unknown.");
  EXPECT_EQ(all[4].params,
            (std::vector<ParamSpec>{{"factor", "Factor", NumberParam{1, -1'000'000, 1'000'000, 0.000001}}}));
  EXPECT_EQ(all[5].params,
            (std::vector<ParamSpec>{{"amount", "Amount", NumberParam{0, -1'000'000, 1'000'000, 0.000001}}}));
  // Absolute shares the one-input builder with two kinds that have a parameter, but takes none
  // itself.
  EXPECT_TRUE(all[6].params.empty());
}

}  // namespace
}  // namespace velmar::composition
