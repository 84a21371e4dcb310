/*
 * Runs short MQL5 snippets and checks both the value a built-in call gives back and the traces it
 * leaves behind. The first test compares single expressions with a number, an unset value or an
 * unknown that carries its reason. The indicator tests follow a longer path: a call such as iMA
 * yields a handle sharing its IndicatorCall with the run's list, and CopyBuffer then ties an array
 * to one buffer of that call. Those tests read globals after OnTick has run, so the snippets store
 * what the checks need.
 */
#include "mql5/exec/builtins.hpp"

#include <gtest/gtest.h>

#include "mql5/exec/testing/builtin_fixture.hpp"
#include "mql5/value/value_equality.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

// The count stays unknown even when the call asks for a fixed number of values, as CopyBuffer does
// below with 3.
const V copied_count = unknown_value(K::bookkeeping, "how many values were copied");

TEST(CallBuiltinTest, ExactNamesBeforePrefixRules) {
  // Names with a common start can differ in result: StringLen gives the number 3 while
  // StringSubstr gives unknown text, and HistorySelect is a status while HistoryDealsTotal falls
  // under open positions. V() marks a call that gives no value, such as Print. An unhandled name
  // becomes unknown_function with "()" added to its note, so MathLog(2) stays unknown while pow(2,
  // 3) is computed to 8.
  const ExprCase cases[] = {
      {"StringSubstr(\"ab\", 1)", unknown_value(K::text_or_constant, "text")},
      {"DoubleToString(1.5, 2)", unknown_value(K::text_or_constant, "text")},
      {"CharArrayToString(a)", unknown_value(K::text_or_constant, "text")},
      {"StringLen(\"abc\")", num(3)},
      {"TimeToString(0)", unknown_value(K::date_or_clock)},
      {"ObjectCreate(0, \"x\")", unknown_value(K::bookkeeping, "a chart object")},
      {"ChartID()", unknown_value(K::bookkeeping, "a chart object")},
      {"ChartSetInteger(0, 1, 2)", V()},
      {"PositionsTotal()", unknown_value(K::open_positions)},
      {"DealsTotal()", unknown_value(K::open_positions)},
      {"HistoryDealsTotal()", unknown_value(K::open_positions)},
      {"HistoryOrderGetTicket(0)", unknown_value(K::open_positions)},
      {"HistorySelect(0, 1)", unknown_value(K::bookkeeping, "a MetaTrader status")},
      {"Print(1)", V()},
      {"IndicatorRelease(1)", V()},
      {"BarsCalculated(1)", unknown_value(K::bookkeeping, "a MetaTrader status")},
      {"GetLastError()", unknown_value(K::bookkeeping, "an error code")},
      {"FileOpen(\"a.csv\", 1)", unknown_value(K::file_or_web)},
      {"WebRequest(\"GET\")", unknown_value(K::file_or_web)},
      {"GlobalVariableGet(\"x\")", unknown_value(K::kept_between_ticks, "a terminal global variable")},
      {"MathRand()", unknown_value(K::untraced, "a random number")},
      {"AccountInfoDouble(ACCOUNT_BALANCE)", unknown_value(K::account)},
      {"OrderType()", unknown_value(K::position_choice)},
      {"pow(2, 3)", num(8)},
      {"MathLog(2)", unknown_value(K::unknown_function, "MathLog()")},
      {"IndicatorCreate(_Symbol, 0, IND_MA, 4, params)", unknown_value(K::unknown_function, "IndicatorCreate()")},
      {"abs(1)", unknown_value(K::unknown_function, "abs()")},
      {"printf(1)", unknown_value(K::unknown_function, "printf()")},
  };
  expect_values(cases);
}

TEST(CallBuiltinTest, LaterNamesEvaluateEveryArgumentAndEarlyNamesOnlyWhatTheyRead) {
  // The increments show which arguments were evaluated. Print and Alert each run n++, taking n
  // from 0 to 2, while CopyClose leaves the index m++ of its target array unevaluated, so m stays
  // 0.
  Program p(
      "int n = 0;\nint m = 0;\ndouble closes[];\n"
      "void OnTick() { Print(n++); Alert(n++, 2); CopyClose(_Symbol, 0, 0, 3, closes[m++]); }\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(same_value(p.global("n"), num(2)));
  EXPECT_TRUE(same_value(p.global("m"), num(0)));
}

// The user's iMA returns 7, and the empty call list proves that the built-in did not run as well
// and record an indicator.
TEST(CallBuiltinTest, AUserFunctionHidesTheBuiltInOfItsName) {
  Program p("double iMA(double a) { return 7; }\nvoid OnTick() { r = iMA(1); }\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(same_value(p.global("r"), num(7)));
  EXPECT_TRUE(p.executor.run.indicator_calls.empty());
}

TEST(IndicatorHandleTest, TheMql5FormMakesAHandleAndTheMql4FormIsNoted) {
  // One argument more than the MQL5 form makes a call the MQL4 form: iMA has six arguments for a
  // handle and seven in the old form, iAO two and three. Too few arguments still give a handle, as
  // iMA(_Symbol) shows.
  Program p(
      "int ma, old, ao, old_ao, short_ma, custom;\n"
      "void OnTick() {\n"
      "  ma = iMA(_Symbol, PERIOD_H1, 14, 0, MODE_SMA, PRICE_CLOSE);\n"
      "  old = iMA(NULL, 0, 14, 0, MODE_SMA, PRICE_CLOSE, 1);\n"
      "  ao = iAO(\"EURUSD\", PERIOD_M15);\n"
      "  old_ao = iAO(_Symbol, 0, 1);\n"
      "  short_ma = iMA(_Symbol);\n"
      "  custom = iCustom(_Symbol, 0, \"Trend\", 1, 2, 3, 4, 5, 6, 7, 8, 9);\n"
      "}\n");
  (void)p.call("OnTick");
  (void)p.call("OnTick");  // the same calls again keep one entry each
  const ExpertRun& run = p.executor.run;

  // The symbol and timeframe are not part of `arguments`, so four of the six remain, and PERIOD_H1
  // becomes 60 minutes. The expected call leaves span_start unset, which is why the position is
  // checked on its own after the comparison.
  IndicatorCall ma;
  ma.name = "iMA";
  ma.arguments = {num(14), num(0), V::named_constant("MODE_SMA"), V::named_constant("PRICE_CLOSE")};
  ma.timeframe = TimeframeArg::of_minutes(60);
  const V handle = p.global("ma");
  ASSERT_TRUE(handle.is<V::IndicatorHandle>());
  const IndicatorCall& made = *handle.as<V::IndicatorHandle>()->call;
  EXPECT_TRUE(indicator_handle_eq(made, ma));
  EXPECT_EQ(made.span_start, span_of(p, "iMA(_Symbol, PERIOD_H1").start);

  EXPECT_TRUE(same_value(p.global("old"), unknown_value(K::untraced, "iMA written in the MQL4 form")));
  EXPECT_TRUE(same_value(p.global("old_ao"), unknown_value(K::untraced, "iAO written in the MQL4 form")));
  ASSERT_EQ(run.old_form_calls.size(), 2u);
  EXPECT_EQ(run.old_form_calls[0].name, "iMA");
  EXPECT_EQ(run.old_form_calls[0].span, span_of(p, "iMA(NULL, 0, 14, 0, MODE_SMA, PRICE_CLOSE, 1)"));
  EXPECT_EQ(run.old_form_calls[1].name, "iAO");

  // Dereferences the handle without a check, so each global needs its ASSERT_TRUE on the type
  // before this is used on it.
  const auto call_of = [&](std::string_view name) -> const IndicatorCall& {
    return *p.global(name).as<V::IndicatorHandle>()->call;
  };
  ASSERT_TRUE(p.global("ao").is<V::IndicatorHandle>());
  EXPECT_TRUE(call_of("ao").arguments.empty());
  EXPECT_EQ(call_of("ao").timeframe.minutes(), 15);
  EXPECT_EQ(call_of("ao").symbol.name(), "EURUSD");
  ASSERT_TRUE(p.global("short_ma").is<V::IndicatorHandle>());
  EXPECT_EQ(call_of("short_ma").timeframe.kind(), TimeframeArg::Kind::chart);
  EXPECT_TRUE(call_of("short_ma").arguments.empty());
  ASSERT_TRUE(p.global("custom").is<V::IndicatorHandle>());
  // Ten are the indicator's name and the nine numbers after it; the name stays in front as a text
  // value.
  EXPECT_EQ(call_of("custom").arguments.size(), 10u);
  EXPECT_TRUE(same_value(call_of("custom").arguments.front(), V::text("Trend")));

  // One handle per call site, the newest evaluation kept.
  ASSERT_EQ(run.indicator_calls.size(), 4u);
  EXPECT_TRUE(same_object(run.indicator_calls[0], handle.as<V::IndicatorHandle>()->call));
}

TEST(IndicatorHandleTest, ACallEvaluatedAgainReplacesItsEntry) {
  // Both calls of Make reach the same iRSI text, so they share one entry although they come from
  // different callers. The second call overwrites period 14 with 21.
  Program p("int h;\nint Make(int period) { return iRSI(_Symbol, 0, period, PRICE_CLOSE); }\n"
            "void OnTick() { Make(14); h = Make(21); }\n");
  (void)p.call("OnTick");
  ASSERT_EQ(p.executor.run.indicator_calls.size(), 1u);
  EXPECT_TRUE(same_value(p.executor.run.indicator_calls[0]->arguments[0], num(21)));
}

TEST(CopyBufferTest, BindsTheArrayToTheBufferOfItsHandle) {
  // Two copies have a known handle, buffer, start and count. The others each lack something: 5 is
  // not a handle, TimeCurrent() is a start that depends on the clock, and the last call has no
  // array to bind.
  Program p(
      "int h;\ndouble main_line[], by_number[], by_time[], signal[];\n"
      "void OnTick() {\n"
      "  h = iMACD(_Symbol, 0, 12, 26, 9, PRICE_CLOSE);\n"
      "  r = CopyBuffer(h, 1, 0, 3, signal);\n"
      "  CopyBuffer(h, 0, 1, 2, main_line);\n"
      "  CopyBuffer(5, 0, 0, 3, by_number);\n"
      "  CopyBuffer(h, 0, TimeCurrent(), 3, by_time);\n"
      "  CopyBuffer(h, 0, 0, 3);\n"
      "}\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(same_value(p.global("r"), copied_count));
  const Shared<IndicatorCall> macd = p.global("h").as<V::IndicatorHandle>()->call;
  const ArrayCopy* signal = copy_in(p.global("signal"));
  ASSERT_NE(signal, nullptr);
  EXPECT_TRUE(array_copy_eq(*signal, ArrayCopy{3, ArrayCopy::IndicatorBuffer{macd, 1}, 0, false}));
  ASSERT_NE(copy_in(p.global("main_line")), nullptr);
  // CopyBuffer takes the start before the count, but ArrayCopy holds the count first and the start
  // third. Start 1 and count 2 differ, so a swap would show.
  EXPECT_TRUE(array_copy_eq(*copy_in(p.global("main_line")), ArrayCopy{2, ArrayCopy::IndicatorBuffer{macd, 0}, 1, false}));
  // Uses EXPECT with null checks by hand because ASSERT macros cannot be used in a lambda that
  // returns a value. A missing copy or a known source gives empty reasons instead of a null
  // dereference.
  const auto reasons_of = [&](std::string_view name) {
    const ArrayCopy* copy = copy_in(p.global(name));
    EXPECT_NE(copy, nullptr) << name;
    const auto* unknown = copy != nullptr ? std::get_if<ArrayCopy::Unknown>(&copy->source) : nullptr;
    EXPECT_NE(unknown, nullptr) << name;
    return unknown != nullptr ? unknown->reasons : UnknownReasons();
  };
  EXPECT_TRUE(has_reasons(reasons_of("by_number"), {{K::untraced, "an indicator chosen at run time"}}));
  EXPECT_TRUE(has_reasons(reasons_of("by_time"), {{K::date_or_clock, ""}}));
}

TEST(CopyBufferTest, AHandleWithARunTimeBufferIsNoCopyOfABuffer) {
  // The handle is known but the buffer "main" is text, not a number. The array still gets a copy,
  // with an unknown source whose reason comes from the handle.
  Program p("int h;\ndouble b[];\n"
            "void OnTick() { h = iRSI(_Symbol, 0, 14, PRICE_CLOSE); CopyBuffer(h, \"main\", 0, 3, b); }\n");
  (void)p.call("OnTick");
  const ArrayCopy* copy = copy_in(p.global("b"));
  ASSERT_NE(copy, nullptr);
  const auto* unknown = std::get_if<ArrayCopy::Unknown>(&copy->source);
  ASSERT_NE(unknown, nullptr);
  EXPECT_TRUE(has_reasons(unknown->reasons, {{K::bookkeeping, "an indicator handle"}}));
}

}  // namespace
}  // namespace velmar::mql5
