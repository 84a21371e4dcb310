/*
 * Pins down how conditions are compared, negated, combined, capped and assumed to succeed, mostly
 * through tables of named rows. A row's inputs go through one call and the result is matched
 * against a hand-built condition or a list of unknown reasons. The rows share small conditions
 * such as p(1) and a fixed span, so equal places in the expected values matter as much as equal
 * operands. The tests keep no state between them, except that the size-limit test needs a thread
 * of its own because the cuts are numbered per thread.
 */
#include "mql5/value/condition_algebra.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "mql5/value/testing/value_fixture.hpp"
#include "mql5/value/value_algebra.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;
using Op = ComparisonOp;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Passed to the calls under test and repeated in the expected comparisons, so a result has to
// carry the place it was given.
const CondSpan span = at(40);

// Merges one bookkeeping reason per text into a single unknown value. Several texts give a value
// with mixed reasons, which is how the rows below build a result that has no single success value.
V bookkeeping(std::vector<std::string_view> texts) {
  UnknownReasons reasons;
  for (std::string_view t : texts) reasons = merge_reasons(reasons, UnknownReasons(K::bookkeeping, t));
  return V::unknown(reasons);
}

// Two numbers fold by the IEEE rules, so NaN < 1 is false and NaN != 1 is true. A comparison that
// involves a price or a kept variable stays a Compare with its operands in the order given.
TEST(CompareValuesTest, FoldsConstantsAndKeepsComparisonsOfSeries) {
  struct Case {
    const char* name;
    Op op;
    V left;
    V right;
    C expected;
  };
  const C d = p(1);
  const C not_d = negate_condition(d);
  // Against a condition, a number is read as a truth value and not as a quantity: d == 5 gives d
  // because 5 is nonzero, and d != NaN gives not d because NaN counts as true. Two moments of the
  // same clock fold by their difference, so now against now - 60 is true. Nine o'clock is 9 * 3600
  // = 32400 seconds after midnight, hence minute_of_day * 60 - 32400 >= 0; at 09:01 that is 541 *
  // 60 - 32400 = 60, which holds. Midnights of candles 0 and 3 become day-of-month parts at shifts
  // 1 and 4.
  const std::vector<Case> cases = {
      {"3 > 2", Op::gt, num(3), num(2), C::constant(true)},
      {"NaN < 1", Op::lt, num(nan), num(1), C::constant(false)},
      {"NaN != 1", Op::ne, num(nan), num(1), C::constant(true)},
      {"true == 1", Op::eq, V::boolean(true), num(1), C::constant(true)},
      {"equal texts", Op::eq, V::text("a"), V::text("a"), C::constant(true)},
      {"unequal constants", Op::ne, V::named_constant("MODE_SMA"), V::named_constant("MODE_EMA"), C::constant(true)},
      {"d == 0", Op::eq, V::condition(d), num(0), not_d},
      {"d == 5", Op::eq, V::condition(d), num(5), d},
      {"d != 0", Op::ne, V::condition(d), num(0), d},
      {"d != NaN", Op::ne, V::condition(d), num(nan), not_d},
      {"0 == d", Op::eq, num(0), V::condition(d), not_d},
      {"true != d", Op::ne, V::boolean(true), V::condition(d), not_d},
      {"close > kept", Op::gt, close_at(), kept("x"), C::Compare{close_at(), kept("x"), span, Op::gt}},
      {"kept > a date", Op::gt, kept("x"), now(), C::Compare{kept("x"), now(), span, Op::gt}},
      {"close > open", Op::gt, close_at(), price(PriceField::open),
       C::Compare{close_at(), price(PriceField::open), span, Op::gt}},
      {"midnights of two candles", Op::eq, midnight(0, 0), midnight(0, 3),
       C::Compare{S(S::TimePart{1, TimePartKind::day_of_month, false}),
                  S(S::TimePart{4, TimePartKind::day_of_month, false}), span, Op::eq}},
      {"now against a minute ago", Op::gt, now(), now(-60), C::constant(true)},
      {"now against today's nine o'clock", Op::ge, now(), midnight(32400),
       C::Compare{
           V::Calc("+", V::Calc("*", S(S::TimePart{1, TimePartKind::minute_of_day, false}), num(60)), num(-32400)),
           num(0), span, Op::ge}},
  };
  // EXPECT and the streamed name let the remaining rows run after a failure and say which row
  // broke.
  for (const Case& c : cases) EXPECT_TRUE(same_cond(compare_values(c.op, c.left, c.right, span), c.expected)) << c.name;
}

// A comparison that cannot be followed still has to say why, since assume_orders_succeed later
// decides by these reasons alone.
TEST(CompareValuesTest, GivesTheReasonWhyAComparisonCannotBeFollowed) {
  struct Case {
    const char* name;
    Op op;
    V left;
    V right;
    std::vector<UnknownReason> reasons;
  };
  const UnknownReason text{K::text_or_constant, "text or a named constant"};
  // A bookkeeping result is compared through its success value: 1e9 > 0 gives "so true", 1e9 < 0
  // gives "so false", and an error code stands for 0, so != 0 gives "so false". Equality with a
  // nonzero count is different: count == 3 is taken to hold on success, although 1e9 is not 3.
  // Mixed reasons have no success value, so neither text is expected. A once-per-candle reason
  // displaces a bookkeeping one, while an account and a date keep both reasons.
  const std::vector<Case> cases = {
      {"texts by order", Op::lt, V::text("a"), V::text("b"), {text}},
      {"a condition below 1", Op::lt, V::condition(p(1)), num(1), {text}},
      {"a condition and a series", Op::eq, V::condition(p(1)), close_at(), {text}},
      {"a constant and a price", Op::gt, V::named_constant("MODE_SMA"), close_at(), {text}},
      {"kept > no value", Op::gt, kept("x"), V(), {{K::untraced, "a variable that has no value yet"}}},
      {"a result > 0", Op::gt, bookkeeping({""}), num(0), {{K::bookkeeping, "succeeds, so true"}}},
      {"a result < 0", Op::lt, bookkeeping({""}), num(0), {{K::bookkeeping, "succeeds, so false"}}},
      {"a handle == WRONG_VALUE",
       Op::eq,
       bookkeeping({"an indicator handle"}),
       V::named_constant("WRONG_VALUE"),
       {{K::bookkeeping, "succeeds, so false"}}},
      {"INVALID_HANDLE != a handle",
       Op::ne,
       V::named_constant("INVALID_HANDLE"),
       bookkeeping({""}),
       {{K::bookkeeping, "succeeds, so true"}}},
      {"a count != 3", Op::ne, bookkeeping({""}), num(3), {{K::bookkeeping, "succeeds, so false"}}},
      {"3 == a count", Op::eq, num(3), bookkeeping({""}), {{K::bookkeeping, "succeeds, so true"}}},
      {"a result != 0", Op::ne, bookkeeping({""}), num(0), {{K::bookkeeping, "succeeds, so true"}}},
      {"an error code != 0", Op::ne, bookkeeping({"an error code"}), num(0), {{K::bookkeeping, "succeeds, so false"}}},
      {"an error code == 0", Op::eq, num(0), bookkeeping({"an error code"}), {{K::bookkeeping, "succeeds, so true"}}},
      {"mixed results", Op::gt, bookkeeping({"an error code", "a count"}), num(0), {{K::bookkeeping, ""}}},
      {"a result and a price", Op::gt, bookkeeping({""}), close_at(), {{K::bookkeeping, ""}}},
      {"a new candle", Op::ne, unknown_value(K::once_per_candle, "a bar time"), num(0), {{K::once_per_candle, ""}}},
      {"a new candle and a result",
       Op::ne,
       bookkeeping({""}),
       unknown_value(K::once_per_candle, "t"),
       {{K::once_per_candle, ""}}},
      {"the account and a date", Op::gt, unknown_value(K::account), now(), {{K::date_or_clock, ""}, {K::account, ""}}},
      {"moments of two clocks", Op::lt, now(), V::DateTime{0, 0, true, true}, {{K::date_or_clock, "a date"}}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(is_unknown(compare_values(c.op, c.left, c.right, span), c.reasons)) << c.name;
  }
}

// Equality with a constant ending in _BUY or _SELL turns an undecided position into a question
// about its side, whichever operand comes first and whatever the constant's prefix. An inequality
// wraps that question in Not. An ordering such as > says nothing of the side, so the
// position_choice reason stays.
TEST(CompareValuesTest, ReadsTheSideOfAChosenPosition) {
  const V order_type = unknown_value(K::position_choice, "");
  const C is_sell = compare_values(Op::eq, order_type, V::named_constant("POSITION_TYPE_SELL"), span);
  EXPECT_TRUE(is_unknown(is_sell, {{K::position_is_sell, ""}}));
  EXPECT_EQ(is_sell.as<C::Unknown>()->span, span);
  const C not_buy = compare_values(Op::ne, V::named_constant("ORDER_TYPE_BUY"), order_type, span);
  // Has to be an ASSERT, because the next line dereferences the pointer that as gives for a Not.
  ASSERT_TRUE(not_buy.is<C::Not>());
  EXPECT_TRUE(is_unknown(*not_buy.as<C::Not>()->inner, {{K::position_is_buy, ""}}));
  EXPECT_TRUE(is_unknown(compare_values(Op::gt, order_type, V::named_constant("POSITION_TYPE_SELL"), span),
                         {{K::position_choice, ""}}));
}

// A choice is compared branch by branch: (c ? x : y) > z becomes (c and x > z) or (not c and y >
// z).
TEST(CompareValuesTest, DistributesOverChoices) {
  const C c = p(1);
  const V ma = price(PriceField::typical);
  EXPECT_TRUE(same_cond(compare_values(Op::gt, choice(c, close_at(), price(PriceField::open)), ma, span),
                        any({all({c, C::Compare{close_at(), ma, span, Op::gt}}),
                             all({negate_condition(c), C::Compare{price(PriceField::open), ma, span, Op::gt}})})));
  // The branches fold to 3 < 5, true, and 3 < 1, false, so (c and true) or (not c and false)
  // shrinks to c itself.
  EXPECT_TRUE(same_cond(compare_values(Op::lt, num(3), choice(c, num(5), num(1)), span), c));
  EXPECT_TRUE(same_cond(compare_values(Op::eq, V::condition(p(2)), choice(c, num(1), num(0)), span),
                        any({all({c, p(2)}), all({negate_condition(c), negate_condition(p(2))})})));
}

TEST(ValueAsConditionTest, TakesTheTruthOfAValue) {
  struct Case {
    const char* name;
    V value;
    C expected;
  };
  const C d = p(1);
  // NaN is true because it differs from zero, and a series becomes the comparison series != 0. The
  // choice of 1 and 0 reduces to its own condition d, as (d and true) or (not d and false).
  const std::vector<Case> cases = {
      {"zero", num(0), C::constant(false)},
      {"NaN", num(nan), C::constant(true)},
      {"a truth", V::boolean(true), C::constant(true)},
      {"a text", V::text(""), C::constant(true)},
      {"a series", close_at(), C::Compare{close_at(), num(0), span, Op::ne}},
      {"a condition", V::condition(d), d},
      {"a choice of truths", choice(d, num(1), num(0)), d},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_cond(value_as_condition(c.value, span), c.expected)) << c.name;

  struct Unknowns {
    const char* name;
    V value;
    std::vector<UnknownReason> reasons;
  };
  // The truth of a bookkeeping value follows its success value: 1e9 is nonzero and so true, an
  // error code is 0 and so false. Mixed results keep both reasons, unlike in a comparison with 0.
  const std::vector<Unknowns> unknowns = {
      {"a constant", V::named_constant("IS_ON"), {{K::untraced, "IS_ON"}}},
      {"a result", bookkeeping({""}), {{K::bookkeeping, "succeeds, so true"}}},
      {"an error code", bookkeeping({"an error code"}), {{K::bookkeeping, "succeeds, so false"}}},
      {"mixed results",
       bookkeeping({"an error code", "a count"}),
       {{K::bookkeeping, "a count"}, {K::bookkeeping, "an error code"}}},
      {"the account", unknown_value(K::account), {{K::account, ""}}},
      {"a date", now(), {{K::date_or_clock, ""}}},
      {"no value", V(), {{K::untraced, "a variable that has no value yet"}}},
  };
  for (const Unknowns& u : unknowns) EXPECT_TRUE(is_unknown(value_as_condition(u.value, span), u.reasons)) << u.name;
}

TEST(NegateConditionTest, ComputesTheNegationWhereItCan) {
  const C u = unknown_cond(3);
  EXPECT_TRUE(same_cond(negate_condition(C::constant(true)), C::constant(false)));
  // Three pairs checked in both directions cover the six operators; operands and place stay as
  // they were.
  for (auto [op, negation] : {std::pair{Op::lt, Op::ge}, {Op::le, Op::gt}, {Op::eq, Op::ne}}) {
    EXPECT_TRUE(same_cond(negate_condition(cmp(op, close_at(), num(1), 2)), cmp(negation, close_at(), num(1), 2)));
    EXPECT_TRUE(same_cond(negate_condition(cmp(negation, close_at(), num(1), 2)), cmp(op, close_at(), num(1), 2)));
  }
  // An unknown has no opposite of its own, so it is wrapped in Not. Negating again must unwrap it
  // and not nest a second Not, or complements would no longer be recognised.
  const C not_u = negate_condition(u);
  ASSERT_TRUE(not_u.is<C::Not>());
  EXPECT_TRUE(same_cond(negate_condition(not_u), u));
  EXPECT_TRUE(same_cond(negate_condition(all({p(1), u})), any({negate_condition(p(1)), not_u})));
  EXPECT_TRUE(same_cond(negate_condition(any({p(1), u})), all({negate_condition(p(1)), not_u})));
}

TEST(CombineConditionsTest, NormalisesAndSimplifies) {
  struct Case {
    const char* name;
    std::vector<C> list;
    ListKind kind;
    C expected;
  };
  const C a = p(1);
  const C b = p(2);
  const C q = p(3);
  const C not_a = negate_condition(a);
  const C not_q = negate_condition(q);
  // Written out in full, this must merge with b, while the same comparison at place 20 must not:
  // the place is part of what makes two comparisons equal.
  const C same_place_b = cmp(ComparisonOp::gt, close_at(2), num(0), 2);
  const C other_place_b = cmp(ComparisonOp::gt, close_at(2), num(0), 20);
  // True is the unit of an And and false its zero, the reverse for an Or, which also fixes the
  // results for empty lists. Absorption assumes the outer member inside its siblings: in a and (b
  // or (not a and q)), a makes not a false, the inner And falls away and b remains. Under an Or
  // the sibling is read with a false, so a or (b and (a or q)) leaves b and q. Resolution joins
  // two lists that differ in one complementary member only; (a and q) or (not a and not q) differs
  // in two and stays.
  const std::vector<Case> cases = {
      {"units and repeats dropped", {a, C::constant(true), b, a}, ListKind::and_, all({a, b})},
      {"a zero decides", {a, b, C::constant(false), unknown_cond(9)}, ListKind::and_, C::constant(false)},
      {"complements", {a, not_a}, ListKind::or_, C::constant(true)},
      {"complementary unknowns",
       {unknown_cond(5), b, C::Not{Shared(unknown_cond(5, K::loop))}},
       ListKind::and_,
       C::constant(false)},
      {"an empty and", {}, ListKind::and_, C::constant(true)},
      {"an empty or", {}, ListKind::or_, C::constant(false)},
      {"one member", {C::constant(true), a}, ListKind::and_, a},
      {"members of the same kind flattened", {all({a, b}), all({b, q})}, ListKind::and_, all({a, b, q})},
      {"equal comparisons from one place merge", {b, same_place_b}, ListKind::or_, b},
      {"comparisons from two places stay", {b, other_place_b}, ListKind::or_, any({b, other_place_b})},
      {"absorption in an and", {a, any({a, b})}, ListKind::and_, a},
      {"absorption in an or", {a, all({not_a, b})}, ListKind::or_, any({a, b})},
      {"absorption deep inside", {a, any({b, all({not_a, q})})}, ListKind::and_, all({a, b})},
      {"absorption under an or", {a, all({b, any({a, q})})}, ListKind::or_, any({a, all({b, q})})},
      {"resolution", {all({a, q}), all({a, not_q})}, ListKind::or_, a},
      {"resolution inside a longer list", {b, any({a, q}), any({a, not_q})}, ListKind::and_, all({b, a})},
      {"no resolution of two differences",
       {all({a, q}), all({not_a, not_q})},
       ListKind::or_,
       any({all({a, q}), all({not_a, not_q})})},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_cond(combine_conditions(c.list, c.kind), c.expected)) << c.name;
}

TEST(CombineConditionsTest, AbsorptionEndsWithAComparisonOfNaN) {
  // A comparison with NaN is unequal to itself; rebuilding the Or must still count as no change.
  const C with_nan = cmp(Op::gt, close_at(), num(nan), 7);
  const C result = combine_conditions({p(1), any({p(2), with_nan})}, ListKind::and_);
  ASSERT_TRUE(result.is<C::And>());
  // Nothing can be absorbed here, so both members survive.
  EXPECT_EQ(result.as<C::And>()->members.size(), 2u);
}

// An Or of `n` distinct comparisons of a price with 0, at the spans from `first`: 1 + 3n nodes.
C or_of(int n, int first) {
  // Builds the Or directly, so nothing is merged, folded or cut and the node counts stay exact:
  // 133 members give 400 nodes.
  std::vector<C> members;
  for (int i = 0; i < n; ++i) members.push_back(p(first + i));
  return C::Or{std::move(members)};
}

TEST(CombineConditionsTest, CutsTheLargestListMembersDownTo600Nodes) {
  // Cuts are numbered by a counter per thread, and a fresh thread makes it start at 1 whatever
  // other tests ran before. The join keeps the checks inside this test's lifetime.
  std::thread([] {
    const C big = or_of(133, 1000);    // 400 nodes
    const C small = or_of(100, 2000);  // 301 nodes
    const C medium = or_of(66, 3000);  // 199 nodes
    // The And has 1 + 301 + 1 + 400 = 703 nodes. Replacing the 400-node member with a single
    // unknown leaves 304, so the cutting stops and the smaller list is kept whole.
    const C result = combine_conditions({small, unknown_cond(1, K::loop, "i"), big}, ListKind::and_);
    ASSERT_TRUE(result.is<C::And>());
    const std::vector<C>& members = result.as<C::And>()->members;
    ASSERT_EQ(members.size(), 3u);
    EXPECT_TRUE(same_cond(members[0], small));
    EXPECT_TRUE(is_unknown(members[2], {{K::too_many_cases, ""}}));
    EXPECT_EQ(members[2].as<C::Unknown>()->span, (CondSpan{0, 0, 1}));  // the first cut on this thread
    EXPECT_EQ(cond_size(result), 1u + 301u + 1u + 1u);

    // Two members of 400 and 300 nodes: the larger goes.
    EXPECT_EQ(
        cond_size(combine_conditions({or_of(133, 1000), any({unknown_cond(3), or_of(99, 2000)})}, ListKind::and_)),
        1u + 1u + 300u);
    // Equal sizes: the later goes; the numbers of the cuts go on.
    const C tie = combine_conditions({or_of(100, 1000), or_of(100, 2000)}, ListKind::and_);
    // Here 1 + 301 + 301 = 603 is over the limit. The span ends in 3 because the two combinations
    // above made one cut each; a new cutting case placed before this one would shift the number.
    const std::vector<C>& tied = tie.as<C::And>()->members;
    EXPECT_TRUE(tied[0].is<C::Or>());
    EXPECT_EQ(tied[1].as<C::Unknown>()->span, (CondSpan{0, 0, 3}));
    // The reasons inside a cut member come with it.
    const C cut = combine_conditions({any({unknown_cond(7, K::account), or_of(200, 4000)}), medium}, ListKind::and_);
    // The And starts at 1 + 603 + 199 = 803 nodes. The account reason must outlive the cut, or the
    // unknown would hide why part of the condition could not be followed.
    EXPECT_TRUE(is_unknown(cut.as<C::And>()->members[0], {{K::account, ""}, {K::too_many_cases, ""}}));
    // Plain members are never cut.
    EXPECT_TRUE(combine_conditions(or_of(300, 5000).as<C::Or>()->members, ListKind::and_).is<C::And>());
  }).join();
}

TEST(CapConditionTest, ReplacesAConditionOver600Nodes) {
  const C fits = or_of(133, 1);                                         // 400
  const C too_big = any({unknown_cond(9, K::account), or_of(200, 1)});  // 1 + 1 + 601
  EXPECT_TRUE(same_cond(cap_condition(fits, span), fits));
  const C capped = cap_condition(too_big, span);
  EXPECT_TRUE(is_unknown(capped, {{K::account, ""}, {K::too_many_cases, ""}}));
  // The capped unknown takes the caller's span, not a running cut number as in combine_conditions.
  EXPECT_EQ(capped.as<C::Unknown>()->span, span);
  // This and the next check straddle the limit: 601 nodes are replaced, exactly 600 are kept. The
  // list has to reach cap_condition as written, since combine_conditions would already have cut
  // the 601.
  const C exactly = all({unknown_cond(1), unknown_cond(2), or_of(199, 10)});  // 1 + 1 + 1 + 598 = 601 > 600
  EXPECT_TRUE(cap_condition(exactly, span).is<C::Unknown>());
  EXPECT_TRUE(cap_condition(all({unknown_cond(1), or_of(199, 10)}), span).is<C::And>());  // 600
}

TEST(AssumeOrdersSucceedTest, TurnsBookkeepingChecksIntoConstants) {
  struct Case {
    const char* name;
    C cond;
    C expected;
  };
  const C so_true = unknown_cond(1, K::bookkeeping, "succeeds, so true");
  const C so_false = unknown_cond(2, K::bookkeeping, "succeeds, so false");
  const C new_candle = unknown_cond(3, K::once_per_candle);
  const C untraced = unknown_cond(4, K::untraced, "x");
  // Not flips an assumed bookkeeping result, but a once-per-candle check becomes true with or
  // without Not. An unknown with no reasons is left alone, although it holds no other kind of
  // reason either. The constants are then folded into the list around them: one false decides the
  // And and simply drops out of the Or.
  const std::vector<Case> cases = {
      {"a new candle", new_candle, C::constant(true)},
      {"succeeds, so true", so_true, C::constant(true)},
      {"succeeds, so false", so_false, C::constant(false)},
      {"not succeeds, so true", C::Not{Shared(so_true)}, C::constant(false)},
      {"not succeeds, so false", C::Not{Shared(so_false)}, C::constant(true)},
      {"not a new candle", C::Not{Shared(new_candle)}, C::constant(true)},
      {"another unknown", untraced, untraced},
      {"the not of another unknown", C::Not{Shared(untraced)}, C::Not{Shared(untraced)}},
      {"an empty unknown", C::unknown(UnknownReasons(), at(5)), C::unknown(UnknownReasons(), at(5))},
      {"and", all({p(1), so_false, untraced}), C::constant(false)},
      {"or", any({C::Not{Shared(so_true)}, p(1), untraced}), any({p(1), untraced})},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_cond(assume_orders_succeed(c.cond), c.expected)) << c.name;
}

TEST(ConditionHelpersTest, SidesAndSuccessValues) {
  // The side is read from the ending, so BUY_LIMIT has none, and a text is refused even when its
  // characters would match.
  EXPECT_EQ(order_side_of_constant(V::named_constant("POSITION_TYPE_BUY")), K::position_is_buy);
  EXPECT_EQ(order_side_of_constant(V::named_constant("OP_SELL")), K::position_is_sell);
  EXPECT_EQ(order_side_of_constant(V::named_constant("BUY_LIMIT")), std::nullopt);
  EXPECT_EQ(order_side_of_constant(V::text("ORDER_TYPE_BUY")), std::nullopt);

  const auto success = [](std::vector<std::string_view> texts) {
    // The temporary value lives until the end of the full expression, so its reasons stay valid
    // during the call.
    return success_value(bookkeeping(std::move(texts)).as<V::Unknown>()->reasons);
  };
  // No reasons at all means no error code among them, hence the ticket-like 1e9.
  EXPECT_EQ(success_value(UnknownReasons()), 1e9);
  EXPECT_EQ(success({"a count"}), 1e9);
  EXPECT_EQ(success({"an error code"}), 0.0);
  EXPECT_EQ(success({"an error code", "a count"}), std::nullopt);
}

}  // namespace
}  // namespace velmar::mql5
