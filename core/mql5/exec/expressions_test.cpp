/*
 * Runs short programs through the executor and compares the symbolic values they leave behind with
 * the expected ones. A test builds a Program from source text, calls OnTick and reads globals back
 * by name. Where a test needs a copied array or kept variables, it puts them into the executor
 * between building the program and calling it. The step test is the exception: it inspects the
 * parsed assignment without running anything.
 */
#include "mql5/exec/expressions.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "mql5/exec/internal/evaluation.hpp"
#include "mql5/exec/testing/exec_fixture.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/value/condition_algebra.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;
using Op = ComparisonOp;

// The value OnTick stores in r for `expr`, after `decls`.
V value_of(const std::string& expr, const std::string& decls = "") {
  // The declarations have to include r, whose type takes part in the result because the assignment
  // converts to it. The line break after them ends a trailing #define, which would otherwise
  // swallow OnTick.
  Program p(decls + "\nvoid OnTick() { r = " + expr + "; }\n");
  (void)p.call("OnTick");
  return p.global("r");
}

TEST(EvalExprTest, NamesLiteralsCastsAndSeries) {
  struct Case {
    const char* expr;
    V expected;
  };
  const double largest = std::numeric_limits<double>::max();
  // Some rows rest on a small calculation: High[2.9] cuts its index to candle 2, ~5 is -6, and 7 %
  // 4 + 2 * 3 is 3 + 6. Close[-1] is unknown because no candle lies at a negative distance back.
  const Case cases[] = {
      {"INT_MAX", num(2147483647)},
      {"EMPTY_VALUE", num(largest)},
      {"DBL_MAX", num(largest)},
      {"WRONG_VALUE", num(-1)},
      {"_Period", V::named_constant("PERIOD_CURRENT")},
      {"_Symbol", V::named_constant("_Symbol")},
      {"_LastError", unknown_value(K::bookkeeping, "an error code")},
      {"_StopFlag", unknown_value(K::bookkeeping, "a MetaTrader status")},
      {"Ask", price(PriceField::ask, 0)},
      {"MODE_SMA", V::named_constant("MODE_SMA")},
      {"Lots", unknown_value(K::untraced, "Lots")},
      {"\"text\"", V::text("text")},
      {"(uchar)300.7", num(300)},
      {"(int)-2.5", num(-2)},
      {"(int)Close[1]", unknown_value(K::untraced, "a price or indicator value cut to a whole number")},
      {"(double)Close[1]", close_at(1)},
      {"(bool)0.5", V::condition(C::constant(true))},
      {"Close[1]", close_at(1)},
      {"High[2.9]", price(PriceField::high, 2)},
      {"Close[-1]", unknown_value(K::untraced, "a candle chosen at run time")},
      {"Time[0]", unknown_value(K::once_per_candle)},
      {"-Close[1]", V::Calc("-", num(0), close_at(1))},
      {"~5", num(-6)},
      {"7 % 4 + 2 * 3", num(9)},
      {"(1, 2, 3)", num(3)},
      {"false && Close[1] > 0", V::boolean(false)},
      {"true || Close[1] > 0", V::boolean(true)},
      {"2 < 3", V::boolean(true)},
      {"f()", unknown_value(K::unknown_function, "f()")},
      {"obj.Method(1)", unknown_value(K::unknown_function, "Method()")},
  };
  // With r declared double, truths, texts and unknowns are stored unchanged, so a row sees what
  // the expression itself gave. The expression is printed when its row fails.
  for (const Case& c : cases) EXPECT_TRUE(same_value(value_of(c.expr, "double r;"), c.expected)) << c.expr;
  // A bool variable holds the truth of what it is given.
  EXPECT_TRUE(same_value(value_of("0.5", "bool r;"), V::boolean(true)));
  // An int variable cuts what it is given.
  EXPECT_TRUE(same_value(value_of("7.9", "int r;"), num(7)));
}

TEST(EvalExprTest, ProgramNamesHideBuiltInNames) {
  // The declared array hides the predefined series, and as nothing was stored in it the read names
  // the array and not a candle.
  EXPECT_TRUE(same_value(value_of("Close[1]", "double r;\ndouble Close[];"), unknown_value(K::untraced, "Close")));
  // The name is both a define and a global, and the define is looked up first: 30, not 5.
  EXPECT_TRUE(same_value(value_of("LEVEL", "double r;\n#define LEVEL 30\ndouble LEVEL = 5;"), num(30)));
  // An input hides the built-in constant: 3, not 2147483647.
  EXPECT_TRUE(same_value(value_of("INT_MAX", "double r;\ninput int INT_MAX = 3;"), num(3)));
  // A define that names itself reads as a plain name inside its own expansion.
  EXPECT_TRUE(is_unknown(value_of("LOOP", "double r;\n#define LOOP (LOOP + 1)"),
                         {{K::text_or_constant, "text or a named constant in a calculation"}}));
}

TEST(EvalExprTest, MembersOfACopiedCandleRecord) {
  // The local names high, spread and time are globals of the program that receive one record
  // member each; box is deliberately left undeclared.
  Program p("MqlRates rates[];\ndouble high, spread, time, plain;\n"
            "void OnTick() { high = rates[2].high; spread = rates[2].spread; time = rates[2].time; plain = box.x; }\n");
  const TimeframeArg h1 = TimeframeArg::of_minutes(60);
  // The copy holds 10 candles starting at shift 1, oldest first, so element 9 is at shift 1 and
  // element 0 at shift 10. Element 2 is therefore at 1 + (10 - 1 - 2) = 8. It is written before
  // OnTick runs because the program never fills the array itself.
  write_place(p.executor, Place::global("rates"),
              V::CopiedArray{Shared(ArrayCopy{10, ArrayCopy::CandleRecords{h1, SymbolArg::chart()}, 1, false})});
  (void)p.call("OnTick");
  // Not series-ordered: element 2 of 10 from shift 1 is the candle 8 back.
  EXPECT_TRUE(same_value(p.global("high"), S(S::Price{h1, SymbolArg::chart(), 8, PriceField::high})));
  EXPECT_TRUE(same_value(p.global("spread"), unknown_value(K::spread)));
  EXPECT_TRUE(same_value(p.global("time"), unknown_value(K::once_per_candle)));
  // Without a copied array behind it, a dotted name is read as one place, and the unknown carries
  // the full "box.x".
  EXPECT_TRUE(same_value(p.global("plain"), unknown_value(K::untraced, "box.x")));
}

TEST(EvalExprTest, IncrementsGiveTheOldValue) {
  // Both variables start at 5, so a 5 in got_a or got_b is the value from before the step, and a 6
  // in a or b shows that the step was written back.
  Program p("double a = 5, b = 5, got_a, got_b;\nvoid OnTick() { got_a = a++; got_b = ++b; }\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(same_value(p.global("got_a"), num(5)));
  EXPECT_TRUE(same_value(p.global("got_b"), num(5)));
  EXPECT_TRUE(same_value(p.global("a"), num(6)));
  EXPECT_TRUE(same_value(p.global("b"), num(6)));
}

TEST(EvalExprTest, TheRightSideOfAndIsNotEvaluatedWhenTheLeftDecides) {
  // A run of f would leave 1 in hit and a run of the if body would leave 2, so 0 rules out both.
  Program p("double hit = 0;\nbool f() { hit = 1; return true; }\nvoid OnTick() { if (false && f()) hit = 2; }\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(same_value(p.global("hit"), num(0)));
}

TEST(EvalExprTest, AnUndecidedConditionalExpressionGivesAChoice) {
  // Each branch is an assignment, so one run shows both what the expression gives, in y, and what
  // the branches do to the state, in x.
  Program p("double x, y;\nvoid OnTick() { y = Close[1] > 1 ? (x = 1) : (x = 2); }\n");
  (void)p.call("OnTick");
  const C c = p.compared("OnTick", "Close[1] > 1", Op::gt, close_at(1), num(1));
  EXPECT_TRUE(same_value(p.global("y"), choice(c, num(1), num(2))));
  EXPECT_TRUE(same_value(p.global("x"), num(2)));  // the state is not joined: the else wrote last
  // The conditions held while the branches were evaluated must be gone from the frame, or later
  // statements would seem to depend on them.
  EXPECT_TRUE(p.executor.state.frames.front().conds.empty());
}

TEST(EvalExprTest, StepsAddOneToTheVariableItself) {
  struct Case {
    const char* code;
    bool step;
  };
  // A step needs the variable itself as the left operand and exactly 1 added, while spacing and
  // line breaks do not matter. So 1 + count is no step although its value is the same.
  const Case cases[] = {
      {"count = count + 1", true}, {"count  =  count +\n 1", true}, {"count += 1", true},
      {"count = 1 + count", false}, {"count += 2", false},           {"count = count + 2", false},
      {"count = other + 1", false}, {"count -= 1", false},
  };
  for (const Case& c : cases) {
    Program p(std::string("double count, other;\nvoid OnTick() { ") + c.code + "; }\n");
    // The program is never called: the single statement of the body is taken from the syntax tree
    // and judged by its form.
    const auto& stmt = *p.executor.functions.at("OnTick")->body[0].as<stmt::Expr>();
    EXPECT_EQ(internal::assignment_step(p.executor, *stmt.expr.as<expr::Assign>()), c.step) << c.code;
  }
}

TEST(EvalExprTest, AssignmentsToKeptVariables) {
  Program p(
      "double count;\ndouble other;\nvoid OnTick() { count = 1; count = 2; other = 3; trades = 0; trades = 4; }\n"
      "double trades;\n");
  // The variable other is left out on purpose, so its assignment must not show up among the kept
  // places.
  p.executor.kept.variables = {"count", "trades"};
  // The kept value is a counter of the day's entries, which makes the assignment of 0 to trades
  // the special case and the assignment of 4 the ordinary one.
  p.executor.kept.values.insert_or_assign("trades", S(S::EntriesToday{0}));
  p.executor.discovery = true;
  (void)p.call("OnTick");
  // The first assignment of each kept global, while discovering.
  ASSERT_EQ(p.executor.run.kept_places.size(), 2u);
  // The recorded place starts at "count = 1", so the later "count = 2" has not replaced it.
  EXPECT_EQ(p.executor.run.kept_places.at("count").start, p.source.find("count = 1"));
  // A counter of the day's entries set back to 0 keeps counting; any other value is written.
  EXPECT_TRUE(same_value(p.executor.state.globals.at("trades"), num(4)));
  // A second program assigns just the 0, since in the first one the following 4 hides what the 0
  // did.
  Program q("double trades;\nvoid OnTick() { trades = 0; }\n");
  q.executor.kept.values.insert_or_assign("trades", S(S::EntriesToday{1}));
  (void)q.call("OnTick");
  // The counter comes through with its 1 intact, so the assignment neither wrote a plain 0 nor
  // restarted it.
  EXPECT_TRUE(same_value(q.executor.state.globals.at("trades"), S(S::EntriesToday{1})));
  // Discovery was not switched on for this program, so no place is recorded.
  EXPECT_TRUE(q.executor.run.kept_places.empty());
}

TEST(EvalExprTest, DoublingAgainAndAgainEndsAtOnceInAnUnknown) {
  std::string body;
  // Written out in full, 64 doublings would hold 2^64 copies of Close[1], so the test can finish
  // only if the growth is stopped early.
  for (int i = 0; i < 64; ++i) body += "x = x + x;\n";
  Program p("double x;\nvoid OnTick() { x = Close[1];\n" + body + "}\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(is_unknown(p.global("x"), {{K::too_many_cases, ""}}));

  Program loop("double x;\nvoid OnTick() { x = Close[1]; for (int i = 0; i < 64; i++) x = x + x; }\n");
  (void)loop.call("OnTick");
  EXPECT_TRUE(is_unknown(loop.global("x"), {{K::loop, "line 2"}}));
}

}  // namespace
}  // namespace velmar::mql5
