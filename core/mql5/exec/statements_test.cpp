/*
 * Executes short programs, or a single statement, and compares globals, return values and path
 * conditions with symbolic values built by hand. An undecided test on candle prices forces both
 * branches to run, so the joined choices show up in the globals. The other tests cover switch
 * order, the inputs recorded for constant conditions, local declarations and the statement budget.
 */
#include "mql5/exec/statements.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mql5/exec/testing/exec_fixture.hpp"
#include "mql5/value/condition_algebra.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;
using Op = ComparisonOp;

TEST(StatementsTest, AnUndecidedIfJoinsBothBranches) {
  Program p("double x;\nvoid OnTick() { if (Close[1] > Open[1]) x = 1; else x = 2; x = x; }\n");
  const Mql5Function& tick = *p.executor.functions.at("OnTick");
  const C c = p.compared("OnTick", "Close[1] > Open[1]", Op::gt, close_at(1), price(PriceField::open));
  // Run the if alone, to see the frame's conditions after it.
  Frame frame;
  frame.name = "OnTick";
  frame.call_path = call_path_id(0, tick.span);
  // exec_statement needs an innermost frame to hold the path conditions, and this test builds it
  // by hand because it does not go through call().
  p.executor.state.frames.push_back(std::move(frame));
  EXPECT_FALSE(exec_statement(p.executor, tick.body[0]));
  EXPECT_TRUE(same_value(p.global("x"), choice(c, num(1), num(2))));
  ASSERT_EQ(p.executor.innermost().conds.size(), 1u);
  // The two sides are kept as `c or not c`; the expected condition is built by the same
  // combine_conditions.
  EXPECT_TRUE(same_cond(p.executor.innermost().conds[0], combine_conditions({c, negate_condition(c)}, ListKind::or_)));
}

// The early return gives 1 under the condition, and the rest of the block gives 2 under its
// negation, so the call's result is one choice between them.
TEST(StatementsTest, AfterAThenThatReturnsTheBlockRunsUnderTheNegation) {
  Program p("double x;\ndouble f() { if (Close[1] > Open[1]) return 1; x = 2; return x; }\n");
  const C c = p.compared("f", "Close[1] > Open[1]", Op::gt, close_at(1), price(PriceField::open));
  EXPECT_TRUE(same_value(p.call("f"), choice(c, num(1), num(2))));
  // The two paths meet again: x was set only on the path that went on.
  EXPECT_TRUE(same_value(p.global("x"), choice(c, num(0), num(2))));
}

// Nothing after the if may run: x keeps its 0, and `return 4` adds no third value to the choice.
TEST(StatementsTest, BothBranchesReturningStopTheBlock) {
  Program p("double x = 0;\ndouble f() { if (Close[1] > Open[1]) return 1; else return 2; x = 3; return 4; }\n");
  const C c = p.compared("f", "Close[1] > Open[1]", Op::gt, close_at(1), price(PriceField::open));
  EXPECT_TRUE(same_value(p.call("f"), choice(c, num(1), num(2))));
  EXPECT_TRUE(same_value(p.global("x"), num(0)));
}

// The same switch runs with its default at the end and at the start, and both must give the same
// value, since the place of the default does not decide when it is tested.
TEST(StatementsTest, ASwitchIsAChainOfEqualityTests) {
  const char* code =
      "double a;\nvoid OnTick() { double m = Close[1] - Open[1];\n"
      "  switch (m) { DEFAULT_FIRST case 1: a = 1; case 2: a = 2; break; DEFAULT_LAST } }\n";
  for (const bool first : {false, true}) {
    std::string text = code;
    const auto put = [&](const char* mark, const char* what) { text.replace(text.find(mark), std::strlen(mark), what); };
    // Standing first, the default needs its own break, or it would fall through into case 1 and
    // end with a = 2.
    put("DEFAULT_FIRST", first ? "default: a = 3; break;" : "");
    put("DEFAULT_LAST", first ? "" : "default: a = 3;");
    Program p(text);
    (void)p.call("OnTick");
    // m is replaced by its value, so the labels are compared with the difference Close[1] -
    // Open[1] and not with a name.
    const V m = V::Calc("-", close_at(1), price(PriceField::open));
    const C is1 = p.compared("OnTick", "m", Op::eq, m, num(1), "switch");
    const C is2 = p.compared("OnTick", "m", Op::eq, m, num(2), "switch");
    // Case 1 falls through into case 2; the default runs only when no label matches.
    EXPECT_TRUE(same_value(p.global("a"), choice(is1, num(2), choice(is2, num(2), num(3))))) << first;
  }
}

// UseFilter is false, so all three conditions fold to a constant and no assignment to x runs.
TEST(StatementsTest, AConstantConditionOnAnInputIsADecidedInput) {
  Program p(
      "input bool UseFilter = false ;\ninput double Level = 1.5;\ndouble x;\n"
      "void OnTick() { if (UseFilter) x = 1; if (UseFilter) x = 2; if (UseFilter && Close[1] > Level) x = 3; }\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(p.executor.run.decided_inputs.empty());  // nothing is recorded with recording off
  p.executor.recording = true;
  (void)p.call("OnTick");
  // The second if on UseFilter adds nothing; the third folds to false and names Level too.
  ASSERT_EQ(p.executor.run.decided_inputs.size(), 2u);
  const InputRecord& decided = p.executor.run.decided_inputs[0];
  EXPECT_EQ(decided.name, "UseFilter");
  // The recorded value is `false` without the blank that stands before the semicolon in the
  // source.
  EXPECT_EQ(decided.value, "false");
  EXPECT_EQ(decided.span.start, p.source.find("UseFilter) x = 1"));
  // The span covers just the nine characters of `UseFilter` in the first if, as the first use is
  // the one kept.
  EXPECT_EQ(decided.span.end, decided.span.start + 9);
  EXPECT_EQ(p.executor.run.decided_inputs[1].name, "Level");
  EXPECT_EQ(p.executor.run.decided_inputs[1].value, "1.5");

  // An input that is true joined with a candle comparison does not fold to a constant.
  Program q("input bool UseFilter = true;\ndouble x;\nvoid OnTick() { if (UseFilter && Close[1] > 1) x = 3; }\n");
  // With UseFilter true the result still depends on the candle, so the condition stays undecided
  // and names no input.
  q.executor.recording = true;
  (void)q.call("OnTick");
  EXPECT_TRUE(q.executor.run.decided_inputs.empty());
}

// Each global captures a local at one moment: a static with an initialiser, a variable declared
// twice, and one assigned after its declaration.
TEST(StatementsTest, DeclarationsOfLocals) {
  Program p(
      "double seen_static, seen_plain, seen_later;\n"
      "void OnTick() { static int n = 4; seen_static = n; double y = 2; double y; seen_plain = y;"
      " double z; z = 5; seen_later = z; }\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(is_unknown(p.global("seen_static"), {{K::kept_between_ticks, "n"}}));
  EXPECT_TRUE(p.global("seen_plain").is<V::Unset>());  // declared again without a value
  EXPECT_TRUE(same_value(p.global("seen_later"), num(5)));
}

TEST(StatementsTest, TheBudgetStopsEveryStatement) {
  Program p("double x;\nvoid OnTick() { x = 1; x = 2; }\n");
  // Each assignment takes one from the budget and the function body itself takes none, so 2 is
  // just enough to finish.
  p.executor.budget = 2;
  EXPECT_TRUE(p.call("OnTick").is<V::Unset>());
  EXPECT_TRUE(same_value(p.global("x"), num(2)));
  EXPECT_EQ(p.executor.budget, 0u);

  Program q("double x;\nvoid OnTick() { x = 1; x = 2; }\n");
  // The first assignment uses up the budget and the second only stops, so x stays 1 and the call
  // reports too many cases in place of a value.
  q.executor.budget = 1;
  EXPECT_TRUE(is_unknown(q.call("OnTick"), {{K::too_many_cases, ""}}));  // stopped without a return
  EXPECT_TRUE(same_value(q.global("x"), num(1)));
  // With the budget at 0 a direct call reports a stop as well and leaves x alone.
  EXPECT_TRUE(exec_statement(q.executor, q.executor.functions.at("OnTick")->body[0]));
  EXPECT_TRUE(same_value(q.global("x"), num(1)));
}

}  // namespace
}  // namespace velmar::mql5
