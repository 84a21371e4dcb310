/*
 * Evaluates MQL5 expressions and one small program through the fixture, then compares the symbolic
 * results with the expected ones. Most cases sit in tables of expression and value that
 * expect_values runs; absent arguments are checked one by one. ZeroMemory needs a whole program,
 * because its effect shows in the variables left after OnTick and not in its result.
 */
#include <gtest/gtest.h>

#include "mql5/exec/testing/builtin_fixture.hpp"
#include "mql5/value/value_algebra.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

// The reason shared by a text that holds no number and an argument that is no text, so the table
// below can't tell those two cases apart.
const V unknown_text = unknown_value(K::text_or_constant, "text");

TEST(MathBuiltinTest, ArithmeticFoldsNumbersAndKeepsCalculations) {
  // Two plain numbers fold to a number, while a candle price keeps the calculation. One-operand
  // calculations carry 0 as their second operand, which is why abs and sqrt end in num(0).
  const ExprCase cases[] = {
      {"MathMax(2, 5)", num(5)},
      {"fmax(Close[1], 1.5)", V::Calc("max", close_at(1), num(1.5))},
      {"MathMin(2, 5)", num(2)},
      {"fmin(Close[1], Open[1])", V::Calc("min", close_at(1), price(PriceField::open))},
      {"MathPow(2, 10)", num(1024)},
      {"MathMod(7, 4)", num(3)},
      {"fmod(Close[1], 2)", unknown_value(K::untraced, "a bit or remainder operation on prices")},
      {"MathAbs(-2.5)", num(2.5)},
      {"fabs(Close[1] - Open[1])",
       V::Calc("abs", V::Calc("-", close_at(1), price(PriceField::open)), num(0))},
      {"MathCeil(1.2)", num(2)},
      {"floor(-1.5)", num(-2)},
      {"MathRound(2.5)", num(3)},
      {"MathSqrt(Close[1])", V::Calc("sqrt", close_at(1), num(0))},
      {"NormalizeDouble(Close[1], 5)", close_at(1)},
      {"NormalizeDouble(1.23456, 2)", num(1.23456)},
      {"MathExp(1)", unknown_value(K::unknown_function, "MathExp()")},
      {"MathLog(10)", unknown_value(K::unknown_function, "MathLog()")},
      {"rand()", unknown_value(K::untraced, "a random number")},
  };
  expect_values(cases);
  // Missing arguments are Unset, as the operators meet them.
  EXPECT_TRUE(value_of("NormalizeDouble()").is<V::Unset>());
  EXPECT_TRUE(same_value(value_of("MathAbs()"), binary_value("abs", V(), num(0))));
  // The given operand must stay on the left and the missing one on the right, so the comparison is
  // with the same operation on 1 and an unset value.
  EXPECT_TRUE(same_value(value_of("MathMax(1)"), binary_value("max", num(1), V())));
}

TEST(TextBuiltinTest, LengthsAndNumbersOfTexts) {
  // The bytes are UTF-8: the three-byte euro sign, a space and a 5 count as 3. The two-byte
  // no-break space before -2e3 is trimmed like ordinary white space, and so is the tab after it.
  const ExprCase cases[] = {
      {"StringLen(\"caf\xC3\xA9\")", num(4)},
      {"StringLen(\"\")", num(0)},
      {"StringLen(\"\xE2\x82\xAC 5\")", num(3)},
      {"StringLen(5)", unknown_text},
      {"StringToDouble(\" 1.5 \")", num(1.5)},
      {"StringToDouble(\"\xC2\xA0-2e3\\t\")", num(-2000)},
      {"StringToDouble(\"+.25\")", num(0.25)},
      {"StringToDouble(\"0.1\")", num(0.1)},
      {"StringToInteger(\"12.7\")", num(12.7)},
      {"StringToInteger(\"42\")", num(42)},
      {"StringToDouble(\"abc\")", unknown_text},
      {"StringToDouble(\"1.5x\")", unknown_text},
      {"StringToDouble(\"+-1\")", unknown_text},
      {"StringToDouble(\"\")", unknown_text},
      {"StringToDouble(\"0x10\")", unknown_text},
      {"StringToDouble(1.5)", unknown_text},
      {"StringFind(\"abc\", \"b\")", unknown_text},
  };
  expect_values(cases);
}

TEST(ZeroMemoryTest, TheWholeVariableReadsZeroFieldsIncluded) {
  // req.type is set before the reset and req.action after it, so the order of writes is tested
  // too. The last two calls have no variable to clear and must leave req alone.
  Program p(
      "MqlTradeRequest req;\n"
      "void OnTick() {\n"
      "  req.type = ORDER_TYPE_SELL;\n"
      "  r = ZeroMemory(req);\n"
      "  req.action = TRADE_ACTION_DEAL;\n"
      "  ZeroMemory(3);\n"
      "  ZeroMemory();\n"
      "}\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(p.global("r").is<V::Unset>());
  EXPECT_TRUE(same_value(p.global("req"), num(0)));
  EXPECT_TRUE(same_value(p.global("req.type"), num(0)));
  // This field was not assigned at all, so its 0 can come only from the write to the whole
  // variable.
  EXPECT_TRUE(same_value(p.global("req.position"), num(0)));
  // A later write to one field wins over the earlier zero of the whole.
  EXPECT_TRUE(same_value(p.global("req.action"), V::named_constant("TRADE_ACTION_DEAL")));
}

}  // namespace
}  // namespace velmar::mql5
