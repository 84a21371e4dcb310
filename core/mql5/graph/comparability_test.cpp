/*
 * Feeds hand-built values to the comparability functions and checks which plan, finding, linear
 * form, crossing or list of leaves comes back. The tables of reductions print a plan as text and
 * compare it with the expected reading, while the table of refusals compares the title of the
 * finding. The crossing test first reduces both comparisons to plans and then passes the pair to
 * crossing_pair, so it also depends on the reduction being right. The values declared at the top
 * are constant and shared by the tests.
 */
#include "mql5/graph/comparability.hpp"

#include <gtest/gtest.h>

#include "mql5/graph/testing/graph_fixture.hpp"
#include "support/number_format.hpp"

namespace velmar::mql5 {
namespace {

using testing::calc;
using testing::choice;
using testing::close_at;
using testing::cmp;
using testing::indicator_line;
using testing::num;
using testing::price;
using testing::series_in;
using testing::text_of;
using testing::time_part;
using Op = ComparisonOp;
using V = SymbolicValue;

// Without a second argument the line is read one candle back, as the expected text "iRSI#0[1]"
// shows. `ma2` is the same line as `ma` two candles back, and the two count as different series.
const V rsi = indicator_line("iRSI");
const V ma = indicator_line("iMA");
const V ma2 = indicator_line("iMA", 2);
const V open = price(PriceField::open);
const V close = close_at(1);
const V bid = price(PriceField::bid, 0);
const V ask = price(PriceField::ask, 0);
const V hour = time_part(TimePartKind::hour);
const V minute = time_part(TimePartKind::minute);

std::string text_of_plan(const ComparisonPlan& plan) {
  // The operator's number is the index, so the order here has to follow the ComparisonOp enum;
  // after a change to the enum the printed signs would be wrong.
  static constexpr const char* ops[] = {"<", "<=", ">", ">=", "==", "!="};
  std::string text = text_of(V(plan.first)) + " " + ops[static_cast<int>(plan.op)] + " ";
  // A plan without a second series ends in its level, so a level of 0 is printed as a number and
  // not mistaken for a missing side.
  return text + (plan.second ? text_of(V(*plan.second)) : support::format_plain(plan.constant));
}

TEST(ComparabilityTest, ComparisonsReduceToOneSeriesAgainstALevelOrAnother) {
  struct Case {
    Op op;
    V left;
    V right;
    std::string plan;
  };
  // Dividing by a negative factor turns the sign round: -2 * rsi > -140 becomes rsi < 70. (rsi +
  // 10) / 2 >= 40 becomes rsi + 10 >= 80 and then rsi >= 70. `true` counts as 1, so 1 <= close -
  // 0.5 reads as close >= 1.5. Hour times 60 plus minute folds into a single clock series,
  // whichever of the two terms comes first.
  const std::vector<Case> cases = {
      {Op::gt, rsi, num(70), "iRSI#0[1] > 70"},
      {Op::lt, num(70), rsi, "iRSI#0[1] > 70"},
      {Op::gt, close, open, "price3[1] > price0[1]"},
      {Op::gt, calc("*", num(2), ma), calc("*", num(2), ma2), "iMA#0[1] > iMA#0[2]"},
      {Op::lt, calc("-", open, close), num(0), "price0[1] < price3[1]"},
      {Op::lt, calc("-", close, open), num(0), "price3[1] < price0[1]"},
      {Op::gt, calc("*", num(-2), rsi), num(-140), "iRSI#0[1] < 70"},
      {Op::ge, calc("/", calc("+", rsi, num(10)), num(2)), num(40), "iRSI#0[1] >= 70"},
      {Op::le, V::boolean(true), calc("-", close, num(0.5)), "price3[1] >= 1.5"},
      {Op::ge, calc("+", calc("*", hour, num(60)), minute), num(570), "time6[1] >= 570"},
      {Op::lt, num(570), calc("+", minute, calc("*", num(60), hour)), "time6[1] > 570"},
  };
  for (const Case& c : cases) {
    const StepOutcome<ComparisonPlan> plan = explain_comparison(c.op, c.left, c.right);
    // Ends the test before `*plan` is read on a refusal. The message, and with it the call to
    // error(), is evaluated only when the check fails.
    ASSERT_TRUE(plan.has_value()) << c.plan << ": " << plan.error().title;
    EXPECT_EQ(text_of_plan(*plan), c.plan);
  }
}

TEST(ComparabilityTest, TheFirstFailingRuleDecidesTheFinding) {
  const std::string arithmetic = "Arithmetic between series";
  const std::string cannot = "A value VELMAR cannot compare";
  struct Case {
    Op op;
    V left;
    V right;
    std::string title;
  };
  // Some rows break more than one rule and so fix the order: a value that cannot be compared comes
  // before the spread and before equals, and equals comes before constants, as 5 != 5 shows. close
  // > close lands among the constants because the series cancel out. close - open > 0.001 is
  // arithmetic because a level other than 0 remains beside two series, and a factor of 59 keeps
  // hour and minute from folding into one.
  const std::vector<Case> cases = {
      {Op::gt, close, calc("*", ma, num(1.01)), arithmetic},
      {Op::gt, calc("-", close, open), num(0.001), arithmetic},
      {Op::gt, calc("*", close, close), num(1), arithmetic},
      {Op::gt, calc("/", close, num(0)), num(1), arithmetic},
      {Op::gt, calc("/", num(1), close), num(1), arithmetic},
      {Op::ge, calc("+", calc("*", hour, num(59)), minute), num(570), arithmetic},
      {Op::gt, calc("+", close, calc("+", open, ma)), num(0), arithmetic},
      {Op::gt, calc("-", ask, bid), num(0.0002), "The bid/ask spread"},
      {Op::eq, close, open, "A comparison with equals"},
      {Op::ne, num(5), num(5), "A comparison with equals"},
      {Op::gt, num(3), num(2), "A comparison between constants"},
      {Op::gt, close, close, "A comparison between constants"},
      {Op::gt, V::text("x"), calc("-", ask, bid), cannot},
      {Op::gt, calc("max", close, open), num(1), cannot},
      {Op::gt, choice(testing::p(1), close, open), num(1), cannot},
      {Op::eq, V::named_constant("MODE_SMA"), num(1), cannot},
  };
  for (const Case& c : cases) {
    const StepOutcome<ComparisonPlan> plan = explain_comparison(c.op, c.left, c.right);
    ASSERT_FALSE(plan.has_value()) << c.title;
    EXPECT_EQ(plan.error().title, c.title);
  }
  EXPECT_EQ(explain_comparison(Op::eq, close, open).error().detail,
            "VELMAR conditions are greater than, less than and crossings. Two prices are almost never exactly "
            "equal.");
  EXPECT_EQ(explain_comparison(Op::gt, V::text("x"), num(1)).error().detail,
            "It is not a price, an indicator value or a number.");
  EXPECT_EQ(explain_comparison(Op::gt, calc("-", ask, bid), num(0)).error().detail,
            "VELMAR candles have no bid and ask. Costs are the slippage and the fee set in Engine.");
}

TEST(ComparabilityTest, LinearFormsKeepTheirSeriesInOrderOfFirstUse) {
  // (close + 2 * open) - close gives close 1 - 1 = 0 and open 2. The cancelled term keeps its
  // place, which is why open is found at index 1.
  const StepOutcome<LinearForm> form = check_comparable(calc("-", calc("+", close, calc("*", open, num(2))), close));
  ASSERT_TRUE(form.has_value());
  ASSERT_EQ(form->terms.size(), 2u);  // close stays with coefficient 0
  EXPECT_EQ(form->terms[0].coefficient, 0.0);
  EXPECT_EQ(form->terms[1].coefficient, 2.0);
  EXPECT_EQ(check_comparable(V::boolean(true))->constant, 1.0);
  EXPECT_FALSE(check_comparable(V()).has_value());
}

// Precondition: the comparison reduces to a plan. The outcome is dereferenced without a check, so
// a comparison that is refused must not be passed in.
ComparisonPlan plan_of(Op op, const V& left, const V& right) { return *explain_comparison(op, left, right); }

TEST(ComparabilityTest, TwoComparisonsOneCandleApartThatSayTheOppositeAreACrossing) {
  const V fast = indicator_line("iMA", 1);
  const V fast1 = indicator_line("iMA", 2);
  const V slow = indicator_line("iEMA", 1);
  const V slow1 = indicator_line("iEMA", 2);
  const V rsi1 = indicator_line("iRSI", 2);
  struct Case {
    ComparisonPlan now;
    ComparisonPlan earlier;
    Crossing direction;
    bool exact;
  };
  // A crossing is exact only for ">" now with "<=" earlier, or "<" with ">=". The earlier
  // comparison may have its sides exchanged, since slow1 >= fast1 says the same as fast1 <= slow1.
  // There is no crossing when the levels differ (30 and 31), when both plans read the same candle,
  // when a series faces a level in one plan and another series in the other, or when the series is
  // a clock part.
  const std::vector<Case> cases = {
      {plan_of(Op::gt, fast, slow), plan_of(Op::le, fast1, slow1), Crossing::above, true},
      {plan_of(Op::gt, fast, slow), plan_of(Op::lt, fast1, slow1), Crossing::above, false},
      {plan_of(Op::ge, fast, slow), plan_of(Op::lt, fast1, slow1), Crossing::above, false},
      {plan_of(Op::gt, fast, slow), plan_of(Op::ge, slow1, fast1), Crossing::above, true},
      {plan_of(Op::lt, fast, slow), plan_of(Op::ge, fast1, slow1), Crossing::below, true},
      {plan_of(Op::le, fast, slow), plan_of(Op::gt, fast1, slow1), Crossing::below, false},
      {plan_of(Op::gt, rsi, num(30)), plan_of(Op::le, rsi1, num(30)), Crossing::above, true},
      {plan_of(Op::gt, rsi, num(30)), plan_of(Op::le, rsi1, num(31)), Crossing::none, false},
      {plan_of(Op::gt, fast, slow), plan_of(Op::gt, fast1, slow1), Crossing::none, false},
      {plan_of(Op::gt, fast, slow), plan_of(Op::le, fast, slow), Crossing::none, false},
      {plan_of(Op::gt, fast, slow), plan_of(Op::le, fast1, num(0)), Crossing::none, false},
      {plan_of(Op::gt, rsi, num(30)), plan_of(Op::le, rsi1, slow1), Crossing::none, false},
      {plan_of(Op::gt, hour, num(9)), plan_of(Op::le, time_part(TimePartKind::hour, 2), num(9)), Crossing::none, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CrossingResult result = crossing_pair(cases[i].now, cases[i].earlier);
    EXPECT_EQ(result.direction, cases[i].direction) << "case " << i;
    EXPECT_EQ(result.exact, cases[i].exact) << "case " << i;
  }
}

TEST(ComparabilityTest, MembersGetAPlanOnlyWhenTheyAreComparisonsThatReduce) {
  // The second member is no comparison and the third uses equals, so both come back empty. They
  // still take up their positions, which lets a caller match plans to members by index.
  const std::vector<SymbolicCond> members = {cmp(Op::gt, rsi, num(70), 1), testing::unknown_cond(2),
                                             cmp(Op::eq, close, open, 3), cmp(Op::lt, num(1), close, 4)};
  const std::vector<std::optional<ComparisonPlan>> plans = normalize_members(members);
  ASSERT_EQ(plans.size(), 4u);
  ASSERT_TRUE(plans[0] && plans[3]);
  EXPECT_EQ(text_of_plan(*plans[0]), "iRSI#0[1] > 70");
  EXPECT_EQ(text_of_plan(*plans[3]), "price3[1] > 1");
  EXPECT_FALSE(plans[1] || plans[2]);
}

TEST(ComparabilityTest, TheLeavesOfAValueAreItsSeriesWithRepeats) {
  const std::vector<SymbolicSeries> leaves = series_leaves(calc("*", calc("+", close, close), num(2)));
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_TRUE(series_eq(leaves[0], series_in(close)) && series_eq(leaves[1], series_in(close)));
  EXPECT_TRUE(series_leaves(num(1)).empty());
  // `rsi` occurs only in the condition, so searching there would give three leaves instead of the
  // two branches.
  const std::vector<SymbolicSeries> branches = series_leaves(choice(cmp(Op::gt, rsi, num(1), 1), open, ma));
  ASSERT_EQ(branches.size(), 2u);  // the condition is not searched
  EXPECT_TRUE(series_eq(branches[0], series_in(open)) && series_eq(branches[1], series_in(ma)));
}

}  // namespace
}  // namespace velmar::mql5
