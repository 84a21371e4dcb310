/*
 * Checks how calls of user functions bind arguments, stop recursion and merge their returns.
 * Snippets are run by name, then the returned value, the globals and the executor's stacks are
 * inspected; a single frame left over means that the calls were unwound. Call ids are tested apart
 * from this with fixed hash values.
 */
#include "mql5/exec/calls.hpp"

#include <gtest/gtest.h>

#include <string>

#include "mql5/exec/call_path.hpp"
#include "mql5/exec/testing/exec_fixture.hpp"
#include "mql5/value/condition_algebra.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

TEST(CallPathTest, IsSipHash13OfTheCallersIdAndTheSpan) {
  EXPECT_EQ(call_path_id(0, ByteSpan{0, 0}), 0xf9003207cf9e4d4cULL);
  EXPECT_EQ(call_path_id(0, ByteSpan{120, 131}), 0xd6dae58f07d4cd33ULL);
  // The caller's id here is the result of the line above, so this is the id of a call two levels
  // deep.
  EXPECT_EQ(call_path_id(0xd6dae58f07d4cd33ULL, ByteSpan{7, 9}), 0xca4061489cf82f56ULL);
}

// f1 returns what f2 returns, ... f{n} returns 7.
std::string call_chain(int n) {
  // For n = 1 the loop adds nothing and f1 itself returns 7.
  std::string code;
  for (int i = 1; i < n; ++i) {
    code += "double f" + std::to_string(i) + "() { return f" + std::to_string(i + 1) + "(); }\n";
  }
  return code + "double f" + std::to_string(n) + "() { return 7; }\n";
}

// The globals frame stays at the bottom, so one frame is left after each run. In the longer chain
// f41 is refused, and its unknown value travels back unchanged through the forty returns above it.
TEST(CallFunctionTest, FortyNestedCallsRunAndTheFortyFirstIsRecursive) {
  Program forty(call_chain(40));
  EXPECT_TRUE(same_value(forty.call("f1"), num(7)));
  EXPECT_EQ(forty.executor.state.frames.size(), 1u);
  EXPECT_TRUE(forty.executor.return_paths.empty());

  Program deeper(call_chain(41));
  EXPECT_TRUE(is_unknown(deeper.call("f1"), {{K::unknown_function, "f41 (recursive)"}}));
  EXPECT_EQ(deeper.executor.state.frames.size(), 1u);
}

TEST(CallFunctionTest, ACallInsideTwoActiveCallsOfItsFunctionIsRefusedAndTheCallerGoesOn) {
  // f(0) calls f once more, and the third call is refused. In g the refused call makes the
  // condition unknown, so the assignment of 1 may or may not happen; the later assignment of 2
  // covers both cases and g still returns 0.
  Program p(
      "double after;\n"
      "double f(double n) { return f(n + 1); }\n"
      "double start() { return f(0); }\n"
      "double g() { if (g() > 0) after = 1; after = 2; return 0; }\n");
  EXPECT_TRUE(is_unknown(p.call("start"), {{K::unknown_function, "f (recursive)"}}));
  EXPECT_TRUE(same_value(p.call("g"), num(0)));
  EXPECT_TRUE(same_value(p.global("after"), num(2)));
}

TEST(CallFunctionTest, BindsParametersByValueByReferenceAndByDefault) {
  // h(1) leaves b to its default 5, while k(1) leaves c with no default at all. set runs once with
  // a variable, which it changes to 9, and once with a literal, which has no place to write to.
  Program p(
      "struct Box { double x; };\n"
      "Box box;\ndouble y;\ndouble a_seen, b_seen, c_seen;\n"
      "void h(double a, double b = 5) { a_seen = a; b_seen = b; }\n"
      "void k(double a, double c) { c_seen = c; }\n"
      "void fill(Box b) { b.x = 3; }\n"
      "void set(double &v) { v = 9; }\n"
      "void run() { h(1); k(1); fill(box); set(y); set(4); }\n");
  (void)p.call("run");
  EXPECT_TRUE(same_value(p.global("a_seen"), num(1)));
  EXPECT_TRUE(same_value(p.global("b_seen"), num(5)));
  EXPECT_TRUE(p.global("c_seen").is<V::Unset>());  // a declared parameter without a value
  EXPECT_TRUE(same_value(p.global("box.x"), num(3)));  // a struct parameter without "&" is the caller's
  EXPECT_TRUE(same_value(p.global("y"), num(9)));
  EXPECT_EQ(p.executor.state.globals.size(), 5u);  // set(4) wrote nowhere
}

TEST(CallFunctionTest, ReturnsFoldIntoAChoiceEarliestOutermost) {
  // pick has two conditional returns and an end that is always a return, while none falls off its
  // end and so gives an unset value.
  Program p(
      "double pick() { if (Close[1] > Open[1]) return 1; if (Close[2] > Open[2]) return 2; return 3; }\n"
      "double none() { }\n");
  const C first = p.compared("pick", "Close[1] > Open[1]", ComparisonOp::gt, close_at(1), price(PriceField::open, 1));
  const C second = p.compared("pick", "Close[2] > Open[2]", ComparisonOp::gt, close_at(2), price(PriceField::open, 2));
  // The later return is reached only past the earlier one: its condition holds the negation.
  const V expected = choice(first, num(1), choice(all({negate_condition(first), second}), num(2), num(3)));
  EXPECT_TRUE(same_value(p.call("pick"), expected));
  EXPECT_TRUE(p.call("none").is<V::Unset>());
}

TEST(CallFunctionTest, OnInitKeepsOnlyThePathsThatSucceed) {
  struct Case {
    const char* returned;
    bool kept;
  };
  // A failing return must take its own writes with it. For "1" the path with x = 1 is dropped and
  // x is plainly 2; for "0" both paths stay and x is a choice between 1 and 2. MY_CODE is kept
  // because only names starting with INIT_ can fail.
  const Case cases[] = {
      {"INIT_FAILED", false}, {"INIT_PARAMETERS_INCORRECT", false}, {"1", false}, {"-1", false},
      {"0", true},            {"INIT_SUCCEEDED", true},             {"MY_CODE", true},
  };
  for (const Case& c : cases) {
    Program p(std::string("double x;\nint OnInit() { if (Close[1] > Open[1]) { x = 1; return ") + c.returned +
              "; } x = 2; return INIT_SUCCEEDED; }\n");
    (void)p.call("OnInit");
    const C test = p.compared("OnInit", "Close[1] > Open[1]", ComparisonOp::gt, close_at(1), price(PriceField::open));
    EXPECT_TRUE(same_value(p.global("x"), c.kept ? choice(test, num(1), num(2)) : num(2))) << c.returned;
  }
}

TEST(CallFunctionTest, AnOnInitThatAlwaysFailsKeepsNoPath) {
  // Both returns fail, so nothing remains to fold. The call gives an unknown, yet x keeps the 5
  // written before the returns and the frame is still removed.
  Program p("double x;\nint OnInit() { x = 5; if (Close[1] > Open[1]) return INIT_FAILED; return 1; }\n");
  EXPECT_TRUE(is_unknown(p.call("OnInit"), {{K::too_many_cases, ""}}));
  EXPECT_TRUE(same_value(p.global("x"), num(5)));
  EXPECT_EQ(p.executor.state.frames.size(), 1u);
}

}  // namespace
}  // namespace velmar::mql5
