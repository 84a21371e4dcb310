/*
 * Runs small MQL5 snippets through the executor and compares the symbolic values they leave with
 * expected ones. Single expressions go through value_of or expect_values, while whole programs are
 * built as a Program, run by calling their handlers, and then read back through their globals. The
 * cases cover digits derived from the point size, the record of places that read it, the
 * properties of a symbol, and calls that write to output arguments.
 */
#include <gtest/gtest.h>

#include "mql5/exec/builtins.hpp"
#include "mql5/exec/testing/builtin_fixture.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

// The expected texts are spelled out here, so the tests notice when a reason's wording changes.
const V point_unknown = unknown_value(K::symbol_setting, "the point size");
const V setting_unknown = unknown_value(K::symbol_setting, "the symbol's specification");

// Builds the expected price: the given field at shift 0 on the chart's timeframe, for the chart's
// symbol unless another is named.
V quote(PriceField field, SymbolArg symbol = SymbolArg::chart()) {
  return S(S::Price{TimeframeArg::chart(), std::move(symbol), 0, field});
}

TEST(PointSizeTest, DigitsFollowFromThePointSize) {
  struct Case {
    double point;
    double digits;
  };
  // Sizes that are no power of ten check the rounding: 0.5 gives 0.301 and so 0 digits, while 0.25
  // gives 0.602 and so 1. Sizes above one, 10 and 1000, check that digits stop at 0.
  const Case cases[] = {{0.01, 2}, {1.0, 0}, {10, 0}, {0.00001, 5}, {0.0001, 4}, {0.5, 0}, {0.25, 1}, {1000, 0}};
  for (const Case& c : cases) {
    EXPECT_TRUE(same_value(value_of("Digits()", "", c.point), num(c.digits))) << c.point;
    EXPECT_TRUE(same_value(value_of("Point()", "", c.point), num(c.point))) << c.point;
  }
  // With no point size passed to value_of, both calls give the same unknown, reason included.
  EXPECT_TRUE(same_value(value_of("Point()"), point_unknown));
  EXPECT_TRUE(same_value(value_of("Digits()"), point_unknown));
}

TEST(PointSizeTest, EachPlaceThatReadsThePointSizeIsNotedOnce) {
  Program p(
      "double a, b, c;\n"
      "void Read() { a = Point(); }\n"
      "void OnInit() { Read(); }\n"
      "void OnTick() { Read(); if (Close[1] > Open[1]) b = SymbolInfoDouble(_Symbol, SYMBOL_POINT); c = _Digits; }\n");
  (void)p.call("OnInit");
  (void)p.call("OnTick");
  EXPECT_TRUE(same_value(p.global("a"), point_unknown));
  // Read runs twice but its Point() is listed once. The read inside the undecided branch counts,
  // and so does the variable _Digits, which is not a call. The order is that of first reading.
  const std::vector<ByteSpan> expected = {span_of(p, "Point()"), span_of(p, "SYMBOL_POINT"), span_of(p, "_Digits")};
  EXPECT_EQ(p.executor.run.point_places, expected);
}

TEST(SymbolInfoTest, PropertiesOfTheSymbol) {
  // The later cases cover the ways a property stays unknown: a name outside the table, a number in
  // place of a name, and no property at all. The symbol `chosen` is not known, so its bid belongs
  // to SymbolArg::other().
  const ExprCase cases[] = {
      {"Symbol()", V::named_constant("_Symbol")},
      {"Period()", V::named_constant("PERIOD_CURRENT")},
      {"SymbolInfoDouble(_Symbol, SYMBOL_BID)", quote(PriceField::bid)},
      {"SymbolInfoDouble(\"GBPUSD\", SYMBOL_ASK)", quote(PriceField::ask, SymbolArg::named("GBPUSD"))},
      {"SymbolInfoDouble(Symbol(), SYMBOL_LAST)", quote(PriceField::bid)},
      {"MarketInfo(Symbol(), MODE_ASK)", quote(PriceField::ask)},
      {"MarketInfo(NULL, MODE_BID)", quote(PriceField::bid)},
      {"SymbolInfoInteger(_Symbol, SYMBOL_DIGITS)", point_unknown},
      {"MarketInfo(_Symbol, MODE_SPREAD)", unknown_value(K::spread)},
      {"MarketInfo(_Symbol, MODE_STOPLEVEL)", setting_unknown},
      {"SymbolInfoDouble(_Symbol, 5)", setting_unknown},
      {"SymbolInfoDouble(_Symbol)", setting_unknown},
      {"SymbolInfoDouble(chosen, SYMBOL_BID)", quote(PriceField::bid, SymbolArg::other())},
      {"SymbolInfoString(_Symbol, SYMBOL_DESCRIPTION)", unknown_value(K::untraced, "the list of symbols")},
      {"SymbolsTotal(true)", unknown_value(K::untraced, "the list of symbols")},
      {"SymbolSelect(_Symbol, true)", unknown_value(K::bookkeeping, "a MetaTrader status")},
  };
  expect_values(cases);
  EXPECT_TRUE(same_value(value_of("MarketInfo(_Symbol, MODE_POINT)", "", 0.01), num(0.01)));
  EXPECT_TRUE(same_value(value_of("SymbolInfoInteger(_Symbol, SYMBOL_DIGITS)", "", 0.01), num(2)));
}

TEST(SymbolInfoTest, OutputArgumentsAreWrittenAndTheCallAnswersWhetherItWorked) {
  Program p(
      "double bid;\nMqlTick tick;\n"
      "void OnTick() {\n"
      "  r = SymbolInfoDouble(_Symbol, SYMBOL_BID, bid);\n"
      "  answered = SymbolInfoTick(\"EURUSD\", tick);\n"
      "  no_place = SymbolInfoDouble(_Symbol, SYMBOL_ASK, 1.5);\n"
      "}\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(same_value(p.global("r"), unknown_value(K::bookkeeping, "whether the symbol answered")));
  // The literal 1.5 is no place to write to, so the ask is dropped and the answer is the same as
  // for a call that did write.
  EXPECT_TRUE(same_value(p.global("no_place"), unknown_value(K::bookkeeping, "whether the symbol answered")));
  EXPECT_TRUE(same_value(p.global("bid"), quote(PriceField::bid)));
  EXPECT_TRUE(same_value(p.global("answered"), unknown_value(K::bookkeeping, "whether a tick arrived")));
  const SymbolArg eurusd = SymbolArg::named("EURUSD");
  EXPECT_TRUE(same_value(p.global("tick"), unknown_value(K::untraced, "a tick")));
  EXPECT_TRUE(same_value(p.global("tick.bid"), quote(PriceField::bid, eurusd)));
  EXPECT_TRUE(same_value(p.global("tick.ask"), quote(PriceField::ask, eurusd)));
  EXPECT_TRUE(same_value(p.global("tick.last"), quote(PriceField::bid, eurusd)));
  // Volume is not among the fields written one by one, so it reads as the unknown given to the
  // whole tick.
  EXPECT_TRUE(same_value(p.global("tick.volume"), unknown_value(K::untraced, "a tick")));
}

}  // namespace
}  // namespace velmar::mql5
