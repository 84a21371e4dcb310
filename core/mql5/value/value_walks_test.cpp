/*
 * Checks the walks against trees built with the fixture's helpers. Shifting and the predicates run
 * from tables whose rows carry a name for the failure message, while substitution and the
 * collectors use single expectations. Expected trees are written in the form the walk has to
 * leave, folded where substitution folds. Several cases pin the rule that shifting, substituting
 * and collecting stop at the edge of a value-when, while the predicates look inside.
 */
#include "mql5/value/value_walks.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/testing/value_fixture.hpp"
#include "mql5/value/value_algebra.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

// The text "x" is the same in all values built here, so two of them can differ only in condition,
// value and shift.
V when(const C& cond, const V& value, std::int64_t shift) {
  return S(S::ValueWhen{Shared(cond), Shared(value), shared_text("x"), shift});
}

TEST(ShiftValueTest, MovesSeriesAndDatesBackByCandles) {
  struct Case {
    const char* name;
    V value;
    V expected;
  };
  const C c = p(1);
  const C c_shifted = cmp(ComparisonOp::gt, close_at(3), num(0), 1);  // the same span, two candles earlier
  // The rows are moved by 2 candles, so a shift of 1 becomes 3. In the last row the largest 64-bit
  // value less 1, plus 2, would overflow and has to stop at the largest.
  const std::vector<Case> cases = {
      {"a price", close_at(1), close_at(3)},
      {"a date", now(5, 0), now(5, 2)},
      {"a kept variable stays", kept("x"), kept("x")},
      {"the day's entries stay", S(S::EntriesToday{1}), S(S::EntriesToday{1})},
      {"a kept value moves, its inside does not", when(c, close_at(1), 1), when(c, close_at(1), 3)},
      {"a calculation", V::Calc("-", close_at(1), price(PriceField::open, 2)),
       V::Calc("-", close_at(3), price(PriceField::open, 4))},
      {"a choice", choice(c, close_at(1), num(1)), choice(c_shifted, close_at(3), num(1))},
      {"a condition", V::condition(c), V::condition(c_shifted)},
      {"a number", num(1), num(1)},
      {"the shift stops at its limit",
       S(S::TimePart{std::numeric_limits<std::int64_t>::max() - 1, TimePartKind::hour, false}),
       S(S::TimePart{std::numeric_limits<std::int64_t>::max(), TimePartKind::hour, false})},
  };
  for (const Case& k : cases) EXPECT_TRUE(same_value(shift_value(k.value, 2), k.expected)) << k.name;
  // The unknown under Not has nothing to move and has to come back unchanged.
  EXPECT_TRUE(same_cond(shift_condition(all({c, C::Not{Shared(unknown_cond(9))}}), 2),
                        all({c_shifted, C::Not{Shared(unknown_cond(9))}})));
}

TEST(SubstituteTest, ReplacesAKeptVariableAndFoldsWhatBecomesKnown) {
  const V count = kept("count");
  const V two = num(2);
  EXPECT_TRUE(same_value(substitute_in_value(binary_value("+", count, num(1)), "count", two), num(3)));
  EXPECT_TRUE(same_value(substitute_in_value(binary_value("+", count, close_at()), "other", two),
                         binary_value("+", count, close_at())));
  // The inside of a kept value is not entered.
  const V inside = when(p(1), count, 1);
  EXPECT_TRUE(same_value(substitute_in_value(inside, "count", two), inside));

  const C count_above_one = compare_values(ComparisonOp::gt, count, num(1), at(4));
  // This must still be a comparison before substitution, or the checks below would not show any
  // folding.
  ASSERT_TRUE(count_above_one.is<C::Compare>());
  EXPECT_TRUE(same_value(substitute_in_value(V::condition(count_above_one), "count", two), V::boolean(true)));
  // 0 > 1 is false, so the choice collapses to its second branch and the close disappears.
  EXPECT_TRUE(same_value(substitute_in_value(choice(count_above_one, close_at(), num(0)), "count", num(0)), num(0)));
  // 2 > 1 is true and drops out of the And; in the next check its negation is false and drops out
  // of the Or.
  EXPECT_TRUE(same_cond(substitute_in_cond(all({count_above_one, p(1)}), "count", two), p(1)));
  EXPECT_TRUE(same_cond(substitute_in_cond(any({negate_condition(count_above_one), p(1)}), "count", two), p(1)));
  // A replacement that is not a number leaves a comparison, which keeps span 4.
  EXPECT_TRUE(same_cond(substitute_in_cond(count_above_one, "count", close_at(2)),
                        cmp(ComparisonOp::gt, close_at(2), num(1), 4)));
}

TEST(ValuePredicatesTest, TellWhatAValueReads) {
  struct Case {
    const char* name;
    V value;
    bool reads_series;
    bool contains_price;
  };
  const C on_price = p(1);
  const C on_clock = cmp(ComparisonOp::gt, S(S::TimePart{1, TimePartKind::hour, false}), num(9), 2);
  const Shared<IndicatorCall> ma(IndicatorCall{"iMA", {}, TimeframeArg::chart(), SymbolArg::chart(), 0, 0});
  // The two answers part where prices only decide the result: a choice by prices between numbers
  // reads a series but contains none.
  const std::vector<Case> cases = {
      {"a price", close_at(), true, true},
      {"an indicator", S(S::IndicatorBuffer{ma, 0, 1}), true, true},
      {"an extreme", S(S::Extreme{TimeframeArg::chart(), SymbolArg::chart(), 5, 1, true, PriceField::high}), true,
       true},
      {"the hour", S(S::TimePart{1, TimePartKind::hour, false}), false, false},
      {"a kept variable", kept("x"), false, false},
      {"candles since a price test", S(S::CandlesSince{Shared(on_price), 1}), true, false},
      {"candles since a clock test", S(S::CandlesSince{Shared(on_clock), 1}), false, false},
      {"a kept price under a clock test", when(on_clock, close_at(), 1), true, true},
      {"a kept number under a price test", when(on_price, num(1), 1), true, false},
      {"a calculation with a price", V::Calc("*", num(2), close_at()), true, true},
      {"a condition on prices", V::condition(on_price), true, false},
      {"a choice by prices between numbers", choice(on_price, num(1), num(2)), true, false},
      {"a choice by the clock of a price", choice(on_clock, num(1), close_at()), true, true},
      {"a number", num(1), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_reads_series(c.value), c.reads_series) << c.name;
    EXPECT_EQ(contains_price_series(c.value), c.contains_price) << c.name;
  }
  // The price test stands last, so the walk has to get past a clock test and a negated unknown to
  // find it.
  EXPECT_TRUE(cond_reads_series(any({on_clock, C::Not{Shared(unknown_cond(3))}, on_price})));
  EXPECT_FALSE(cond_reads_series(all({on_clock, unknown_cond(3)})));

  EXPECT_TRUE(has_price_field(V::Calc("-", num(1), price(PriceField::ask)), PriceField::ask));
  EXPECT_FALSE(has_price_field(V::Calc("-", num(1), price(PriceField::ask)), PriceField::bid));
  // The ask price sits in a branch, and has_price_field does not enter choices.
  EXPECT_FALSE(has_price_field(choice(on_clock, price(PriceField::ask), num(1)), PriceField::ask));
}

TEST(CollectorsTest, GatherReasonsAndKeptNames) {
  const C unknown_account = unknown_cond(1, K::account);
  // Unknowns and kept variables sit in a choice's condition and branches, under a Not and on both
  // sides of a comparison, so a collector that skips one of these paths loses an entry.
  const V v = V::Calc("+", choice(unknown_account, unknown_value(K::loop, "i"), kept("b")),
                      V::condition(all({C::Not{Shared(unknown_cond(2, K::spread))},
                                        cmp(ComparisonOp::lt, kept("a"), unknown_value(K::loop, "j"), 3)})));
  UnknownReasons reasons;
  collect_value_reasons(v, reasons);
  EXPECT_TRUE(has_reasons(reasons, {{K::account, ""}, {K::spread, ""}, {K::loop, "i"}, {K::loop, "j"}}));
  // Series are not entered.
  UnknownReasons none;
  collect_value_reasons(when(unknown_account, unknown_value(K::loop, "i"), 1), none);
  EXPECT_TRUE(none.empty());

  ASSERT_TRUE(cond_reasons(unknown_account).has_value());
  // With nothing unknown the answer is no value, not an empty set.
  EXPECT_FALSE(cond_reasons(all({p(1), p(2)})).has_value());

  NameSet names;
  collect_kept_refs_value(v, names);
  collect_kept_refs_value(when(p(1), kept("c"), 1), names);
  // "c" sits inside a value-when and stays out.
  EXPECT_EQ(names, (NameSet{"a", "b"}));
}

}  // namespace
}  // namespace velmar::mql5
