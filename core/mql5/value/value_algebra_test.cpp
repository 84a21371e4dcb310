/*
 * Checks value arithmetic, the merging of paths, simplification under a known condition, the
 * listing of cases and kept values. Many tests are tables whose rows give operands and an expected
 * result, with a row's name or trace shown on failure. Operands and expected choices come from the
 * fixture, which builds nodes directly. Size and depth limits are approached by growing real
 * calculations and asserting their measures first, so that a changed way of counting shows up
 * before the limit itself is tested.
 */
#include "mql5/value/value_algebra.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/testing/value_fixture.hpp"
#include "mql5/value/value_texts.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The reason expected from a fold that yields nothing, such as a division by zero, and from an
// operator without a folding.
const UnknownReason a_calculation{K::untraced, "a calculation"};

TEST(BinaryValueTest, FoldsKnownNumbers) {
  struct Case {
    CalcOp op;
    V left;
    V right;
    std::optional<double> expected;  // nothing: unknown "a calculation"
  };
  // The bit rows show how operands become whole: 6.9 counts as 6, so 6 & 3 is 2; -1.5 counts as
  // -1, whose bits are all set, so "|" with 4 leaves -1; a NaN counts as 0, so "^" with 5 gives 5.
  // Values beyond the range stop at its ends. The true in the second row counts as 1.
  const std::vector<Case> cases = {
      {"+", num(2), num(3), 5},
      {"-", num(2), V::boolean(true), 1},
      {"*", num(2), num(3), 6},
      {"/", num(7), num(2), 3.5},
      {"/", num(7), num(0), std::nullopt},
      {"/", num(7), num(-0.0), std::nullopt},
      {"%", num(7), num(0), std::nullopt},
      {"%", num(7), num(3), 1},
      {"%", num(-7), num(3), -1},
      {"&", num(6.9), num(3), 2},
      {"|", num(-1.5), num(4), -1},
      {"^", num(nan), num(5), 5},
      {"&", num(1e30), num(1), 1},  // the largest integer is odd
      {"|", num(-1e30), num(0), -9.223372036854775808e18},
      {"<<", num(1), num(100), 4611686018427387904.0},
      {"<<", num(1), num(-3), 1},
      {"<<", num(3), num(62), -4611686018427387904.0},  // the top bit is lost
      {">>", num(-8), num(1), -4},
      {">>", num(-1), num(70), -1},
      {"max", num(nan), num(3), 3},
      {"min", num(3), num(nan), 3},
      {"max", num(-2), num(3), 3},
      {"abs", num(-2.5), num(0), 2.5},
      {"pow", num(2), num(10), 1024},
      {"ceil", num(-2.5), num(0), -2},
      {"floor", num(-2.5), num(0), -3},
      {"round", num(2.5), num(0), 3},
      {"round", num(-2.5), num(0), -3},
      {"sqrt", num(9), num(0), 3},
      {"sqrt", num(-1), num(0), std::nullopt},
      {"sqrt", num(nan), num(0), std::nullopt},
      {"log", num(1), num(0), std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the operator and operands of the row, since rows of this table have no name of their
    // own.
    SCOPED_TRACE(std::string(c.op.text()) + " of " + text_of(c.left) + " and " + text_of(c.right));
    const V result = binary_value(c.op, c.left, c.right);
    if (c.expected) {
      EXPECT_TRUE(same_value(result, num(*c.expected)));
    } else {
      EXPECT_TRUE(is_unknown(result, {a_calculation}));
    }
  }
}

// Covers operands that do not fold. A row without reasons expects the plain Calc, and a row with
// reasons expects an unknown carrying exactly those.
TEST(BinaryValueTest, KeepsCalculationsOfSeriesAndRefusesWhatIsNoNumber) {
  struct Case {
    const char* name;
    CalcOp op;
    V left;
    V right;
    std::vector<UnknownReason> reasons;  // empty: a Calc of the two
  };
  // A handle refers to an indicator and is not a number, so using it as an operand gives an
  // unknown.
  const V handle =
      V::IndicatorHandle{Shared(IndicatorCall{"iMA", {}, TimeframeArg::chart(), SymbolArg::chart(), 0, 0})};
  // Two texts are joined by "+" alone, so the row with "-" is refused. The bid row hides the ask
  // inside a Calc to show that the search for a spread goes below the top node and applies to "/"
  // too. In the merged row the unknown on the left keeps the date rules out, so the date adds its
  // own reason, listed ahead of the loop.
  const std::vector<Case> cases = {
      {"close minus open", "-", close_at(), price(PriceField::open), {}},
      {"a number and a series", "max", num(2), close_at(), {}},
      {"texts joined",
       "-",
       V::text("ab"),
       V::text("cd"),
       {{K::text_or_constant, "text or a named constant in a calculation"}}},
      {"a truth and a condition",
       "+",
       V::boolean(true),
       V::condition(p(1)),
       {{K::text_or_constant, "text or a named constant in a calculation"}}},
      {"a constant",
       "*",
       V::named_constant("MODE_SMA"),
       close_at(),
       {{K::text_or_constant, "text or a named constant in a calculation"}}},
      {"remainder of a price", "%", close_at(), num(2), {{K::untraced, "a bit or remainder operation on prices"}}},
      {"shift of a price", "<<", num(1), close_at(), {{K::untraced, "a bit or remainder operation on prices"}}},
      {"ask minus bid", "-", price(PriceField::ask), price(PriceField::bid), {{K::spread, ""}}},
      {"bid over a calculation with the ask",
       "/",
       price(PriceField::bid),
       V::Calc("*", price(PriceField::ask), num(2)),
       {{K::spread, ""}}},
      {"no value yet", "+", V(), close_at(), {{K::untraced, "a variable that has no value yet"}}},
      {"a handle", "+", handle, num(1), {{K::bookkeeping, "an indicator handle"}}},
      {"two obstacles merged", "+", unknown_value(K::loop, "i"), now(), {{K::date_or_clock, ""}, {K::loop, "i"}}},
      {"the obstacle before the text", "+", V::text("a"), unknown_value(K::account), {{K::account, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const V result = binary_value(c.op, c.left, c.right);
    // The expected Calc is built directly from the operands, so their order is checked as well.
    if (c.reasons.empty()) {
      EXPECT_TRUE(same_value(result, V::Calc(c.op, c.left, c.right)));
    } else {
      EXPECT_TRUE(is_unknown(result, c.reasons));
    }
  }
  EXPECT_TRUE(same_value(binary_value("+", V::text("ab"), V::text("cd")), V::text("abcd")));
  const V unknown = unknown_value(K::account);
  // With a single obstacle the result takes over the reason list of that operand; the number adds
  // nothing to it.
  EXPECT_TRUE(
      same_list(binary_value("+", unknown, num(1)).as<V::Unknown>()->reasons, unknown.as<V::Unknown>()->reasons));
}

TEST(BinaryValueTest, ReadsTheSupportedFormsOfDateArithmetic) {
  // What seconds_of_day(0, false) yields: the current candle is read at shift 1.
  const V minute_of_day_60 = V::Calc("*", S(S::TimePart{1, TimePartKind::minute_of_day, false}), num(60));
  struct Case {
    const char* name;
    CalcOp op;
    V left;
    V right;
    V expected;
  };
  // The result for each form that the date rules do not support.
  const V a_date = unknown_value(K::date_or_clock, "a date");
  // Two moments from the same base leave the difference of their offsets: -60 - (-3600) = 3540.
  // When one counts from now and the other from midnight, the seconds of the day remain with the
  // offsets folded into one number, 10 - 4 = 6 or 4 - 10 = -6. The max of two equal moments is
  // still refused, because the rules go by the operator and do not compare the operands.
  const std::vector<Case> cases = {
      {"an hour before now", "-", now(), num(3600), now(-3600)},
      {"a number after midnight", "+", num(600), midnight(60, 2), midnight(660, 2)},
      {"a date plus a number", "+", midnight(60), num(1), midnight(61)},
      {"the seconds of the day", "%", now(), num(86400), minute_of_day_60},
      {"the seconds of the day of a moment before now", "%", now(-1), num(86400), a_date},
      {"now times two", "*", now(), num(2), a_date},
      {"a number minus a date", "-", num(5), now(), a_date},
      {"the difference of two moments", "-", now(-60), now(-3600), num(3540)},
      {"moments of two clocks", "-", now(), V::DateTime{0, 0, true, true}, a_date},
      {"moments of two candles", "-", now(0, 1), now(0, 0), a_date},
      {"now minus a midnight", "-", now(10), midnight(4), V::Calc("+", minute_of_day_60, num(6))},
      {"a midnight minus now", "-", midnight(4), now(10), V::Calc("-", num(-6), minute_of_day_60)},
      {"the max of two moments", "max", now(), now(), a_date},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_value(binary_value(c.op, c.left, c.right), c.expected)) << c.name;
  // The utc flag must reach the series, and three candles back is read at shift 4.
  EXPECT_TRUE(
      same_value(seconds_of_day(3, true), V::Calc("*", S(S::TimePart{4, TimePartKind::minute_of_day, true}), num(60))));
}

// Each result is again a choice under the same condition, with the numbers inside its branches
// already folded.
TEST(BinaryValueTest, DistributesOverChoicesKnowingTheirConditions) {
  const C c = p(1);
  const V left_choice = choice(c, num(1), num(2));
  EXPECT_TRUE(same_value(binary_value("+", left_choice, num(10)), choice(c, num(11), num(12))));
  // The choice stands on the right here, so the subtraction shows that operands are not swapped:
  // 10 - 1 = 9 and 10 - 2 = 8.
  EXPECT_TRUE(same_value(binary_value("-", num(10), left_choice), choice(c, num(9), num(8))));
  // The same choice on both sides: each branch meets its own branch.
  EXPECT_TRUE(same_value(binary_value("*", left_choice, left_choice), choice(c, num(1), num(4))));
}

TEST(BinaryValueTest, ACalculationDeeperThan200BecomesUnknown) {
  V x = close_at();
  // Every round adds one level and two nodes, the "+" and a close, so 200 rounds on a single node
  // give depth 200 and 1 + 2 * 200 = 401 nodes. That is far below the node limit, which leaves
  // depth as the limit under test.
  for (int i = 0; i < 200; ++i) x = binary_value("+", x, close_at(2));
  ASSERT_TRUE(x.is<V::Calc>());
  EXPECT_EQ(x.as<V::Calc>()->depth(), 200u);
  EXPECT_EQ(value_size(x), 401u);
  EXPECT_TRUE(is_unknown(binary_value("+", x, close_at(2)), {{K::too_many_cases, ""}}));
  // The deeper operand decides, whichever side it is on.
  EXPECT_TRUE(is_unknown(binary_value("-", num(1), x), {{K::too_many_cases, ""}}));

  // Straight-line code that adds thousands of times settles on the unknown.
  for (int i = 0; i < 5000; ++i) x = binary_value("+", x, close_at(2));
  // The list still has one entry after thousands of rounds, so repeated additions do not pile up
  // reasons.
  EXPECT_TRUE(is_unknown(x, {{K::too_many_cases, ""}}));
}

TEST(BinaryValueTest, ACalculationOfMoreThan10000NodesBecomesUnknown) {
  // Doubling keeps the tree shallow while its node count doubles: 2^(k+1) - 1 nodes.
  const auto doubled = [](int k) {
    V x = close_at();
    // Both operands are the same value, yet the count takes it twice, as if the tree were written
    // out.
    for (int i = 0; i < k; ++i) x = binary_value("+", x, x);
    return x;
  };
  // Twelve doublings give 2^13 - 1 = 8191 nodes at a depth of only 12, so the node limit is
  // reached long before the depth limit. One more doubling would need 16383 nodes.
  const V x = doubled(12);
  ASSERT_TRUE(x.is<V::Calc>());
  EXPECT_EQ(value_size(x), 8191u);
  EXPECT_TRUE(is_unknown(binary_value("+", x, x), {{K::too_many_cases, ""}}));
  // At the edge: 1 + 8191 + 1807 nodes is still a calculation, 1 + 8191 + 1809 is not.
  const V part = binary_value("+", doubled(9), binary_value("+", doubled(8), binary_value("+", doubled(7), doubled(3))));
  // The parts have 1023, 511, 255 and 15 nodes, and three additions join them: 1804 + 3 = 1807.
  ASSERT_EQ(value_size(part), 1807u);
  // Single leaves joined by two-operand nodes give an odd count, so 9999 and 10001 are the nearest
  // totals on either side of 10000.
  EXPECT_EQ(value_size(binary_value("+", x, part)), 9999u);
  EXPECT_TRUE(is_unknown(binary_value("+", x, binary_value("+", part, close_at(3))), {{K::too_many_cases, ""}}));
}

TEST(BinaryValueTest, NamedOperatorsAreFoundByText) {
  ASSERT_TRUE(named_operator("max").has_value());
  EXPECT_EQ(named_operator("max")->text(), "max");
  // The operator found by text must also be the one that folds, hence the round trip through
  // binary_value.
  EXPECT_TRUE(same_value(binary_value(*named_operator(">>"), num(-8), num(1)), num(-4)));
  // A text that has no folding yields no operator, which is how a caller can tell before
  // computing.
  EXPECT_FALSE(named_operator("log").has_value());
  EXPECT_FALSE(named_operator("").has_value());
}

// The order of the rows follows the order of the rules, and several rows would also fit a later
// rule. The one with a constant false and an unset else branch shows that being set on one path
// comes before the value of the condition.
TEST(SelectValueTest, MergesPathsByTheFirstRuleThatApplies) {
  // An unknown condition shows which rules work without knowing how the condition turns out; a
  // choice of two known values keeps it as it is.
  const C c = unknown_cond(5);
  // The two calls differ in symbol and in their last two fields. The expected handle has the last
  // two fields of this one, because the call of the then path is the one copied.
  const Shared<IndicatorCall> chart_ma(
      IndicatorCall{"iMA", {num(14)}, TimeframeArg::chart(), SymbolArg::chart(), 1, 2});
  const Shared<IndicatorCall> euro_ma(
      IndicatorCall{"iMA", {num(14)}, TimeframeArg::chart(), SymbolArg::named("EURUSD"), 3, 4});
  struct Case {
    const char* name;
    C cond;
    V then_value;
    V else_value;
    V expected;
  };
  const std::vector<Case> cases = {
      {"equal branches", c, close_at(), close_at(), close_at()},
      {"set on the then path only", c, close_at(), V(), close_at()},
      {"set on the else path only", c, V(), num(2), num(2)},
      {"false keeps the only value set", C::constant(false), close_at(), V(), close_at()},
      {"false", C::constant(false), close_at(), num(1), num(1)},
      {"true", C::constant(true), close_at(), num(1), close_at()},
      {"a choice", c, close_at(), num(1), choice(c, close_at(), num(1))},
      {"handles on two symbols", c, V::IndicatorHandle{chart_ma}, V::IndicatorHandle{euro_ma},
       V::IndicatorHandle{Shared(IndicatorCall{"iMA", {num(14)}, TimeframeArg::chart(), SymbolArg::other(), 1, 2})}},
      {"truths under an unknown", c, V::boolean(true), V::boolean(false), V::condition(c)},
      {"a truth and a condition", c, V::condition(p(1)), V::boolean(false), V::condition(all({c, p(1)}))},
  };
  for (const Case& k : cases) {
    EXPECT_TRUE(same_value(select_value(k.cond, k.then_value, k.else_value), k.expected)) << k.name;
  }
  // Equal branches are recognised through value_eq, under which a NaN differs from itself, so the
  // choice is kept.
  EXPECT_TRUE(select_value(c, num(nan), num(nan)).is<V::Select>());  // two NaNs are not equal
}

TEST(SelectValueTest, AnUnknownBranchKeepsTheReasonsThereAre) {
  const C plain = p(1);
  const C unknown = unknown_cond(2, K::account);
  // The else branch is a choice of known values, but its condition is unknown, and that reason is
  // collected from inside it. The condition of the merge is plain and adds nothing.
  EXPECT_TRUE(is_unknown(select_value(plain, unknown_value(K::loop, "i"), choice(unknown, close_at(), num(1))),
                         {{K::account, ""}, {K::loop, "i"}}));
  // The unknown branch has no reasons of its own, so those of the condition are used.
  EXPECT_TRUE(is_unknown(select_value(unknown, V::unknown(UnknownReasons()), close_at()), {{K::account, ""}}));
  // Neither the branches nor the condition give a reason here, which leaves the general text.
  EXPECT_TRUE(is_unknown(select_value(plain, close_at(), V::unknown(UnknownReasons())),
                         {{K::untraced, "a value decided at run time"}}));
}

TEST(SelectValueTest, AChoiceOfMoreThan300NodesBecomesUnknown) {
  // A chain of n additions of 1 to the close has 2n + 1 nodes; with an unknown condition (1) and
  // a number (1) the choice has 2n + 4.
  const auto chain = [](int n) {
    V x = close_at();
    for (int i = 0; i < n; ++i) x = binary_value("+", x, num(1));
    return x;
  };
  const C c = unknown_cond(1, K::loop, "i");
  // 148 additions make 2 * 148 + 4 = 300 nodes, exactly the limit and still a choice. 149 make
  // 302, which is too many.
  const V at_limit = select_value(c, chain(148), num(0));
  ASSERT_TRUE(at_limit.is<V::Select>());
  EXPECT_EQ(value_size(at_limit), 300u);
  EXPECT_TRUE(is_unknown(select_value(c, chain(149), num(0)), {{K::loop, "i"}}));
  // With a plain condition nothing inside the choice explains it, so the unknown carries an empty
  // list; the size limit adds no reason of its own.
  EXPECT_TRUE(is_unknown(select_value(p(1), chain(149), num(0)), {}));
}

TEST(ValueUnderConditionTest, TakesTheBranchThatTheKnownConditionDecides) {
  const C c = p(1);
  const C d = p(2);
  const V inner = choice(d, num(1), num(2));
  const V v = choice(c, inner, num(3));
  // Knowing c removes the outer choice, but says nothing about d, so the inner choice stays whole.
  EXPECT_TRUE(same_value(value_under_condition(v, c), inner));
  EXPECT_TRUE(same_value(value_under_condition(v, negate_condition(c)), num(3)));
  // Each member of a known And counts as a fact: c picks the inner choice, then not d picks 2.
  EXPECT_TRUE(same_value(value_under_condition(v, all({c, negate_condition(d)})), num(2)));
  // A condition that decides neither choice leads to a rebuild of both, and the result must equal
  // the original.
  EXPECT_TRUE(same_value(value_under_condition(v, p(3)), v));
  EXPECT_TRUE(same_value(value_under_condition(close_at(), c), close_at()));
  // Known: x > 0, or x > 0 and y > 0. Neither is a fact of its own, but both contradict x <= 0.
  const C not_c = cmp(ComparisonOp::le, close_at(1), num(0), 1);
  // Joined with close <= 0, both members of the known Or become impossible, so the then branch is
  // ruled out and 2 remains.
  EXPECT_TRUE(same_value(value_under_condition(choice(not_c, num(1), num(2)), any({c, all({c, p(3)})})), num(2)));
}

TEST(ValueCasesTest, ExpandsAChoiceIntoItsCases) {
  const C c = p(1);
  const C d = p(2);
  // The cases come in the order of the branches, then before else, with the inner choice expanded
  // in place.
  const std::vector<ValueCase> cases = value_cases(choice(c, choice(d, num(1), num(2)), num(3)));
  ASSERT_EQ(cases.size(), 3u);
  EXPECT_TRUE(same_cond(cases[0].cond, all({c, d})));
  EXPECT_TRUE(same_value(cases[0].value, num(1)));
  EXPECT_TRUE(same_cond(cases[1].cond, all({c, negate_condition(d)})));
  EXPECT_TRUE(same_value(cases[1].value, num(2)));
  // A branch that is not a choice starts from a true condition, and that true must vanish when
  // joined with not c.
  EXPECT_TRUE(same_cond(cases[2].cond, negate_condition(c)));
  EXPECT_TRUE(same_value(cases[2].value, num(3)));

  // A value that is no choice still gives one case, so a loop over the cases needs no special
  // handling for it.
  const std::vector<ValueCase> one = value_cases(close_at());
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(one[0].cond.is_const(true));
}

TEST(ValueWhenTest, KeepsTheValueOfTheLastCandleOnWhichTheConditionHeld) {
  const SharedText name = shared_text("entry_price");
  const C c = p(1);
  EXPECT_TRUE(same_value(value_when(C::constant(true), close_at(), name), close_at()));
  // The condition can be false on some candles, but a constant 4 is stored without a series around
  // it.
  EXPECT_TRUE(same_value(value_when(c, num(4), name), num(4)));
  // A series under a real condition is wrapped, and the new series starts at shift 1.
  EXPECT_TRUE(same_value(value_when(c, close_at(), name), S(S::ValueWhen{Shared(c), Shared(close_at()), name, 1})));
  // Stored again under a true condition, the older series keeps its condition and its shift of 3
  // and takes only the new name, with no second series around it.
  const V older = S(S::ValueWhen{Shared(c), Shared(close_at()), shared_text("old"), 3});
  EXPECT_TRUE(
      same_value(value_when(C::constant(true), older, name), S(S::ValueWhen{Shared(c), Shared(close_at()), name, 3})));
}

}  // namespace
}  // namespace velmar::mql5
