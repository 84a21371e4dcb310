/*
 * Checks structural equality with tables of pairs and expected answers, then the related functions
 * for argument equality and order, node counts, and the reasons a value cannot serve as a number.
 * The helpers build a fresh indicator call or array copy each time, so pairs made with them must
 * be compared by their fields. Where the identity shortcut is the point, one shared object is
 * placed on both sides on purpose.
 */
#include "mql5/value/value_equality.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mql5/value/testing/value_fixture.hpp"
#include "mql5/value/value_texts.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Two results are distinct objects and cannot match by identity. Tests vary the symbol, the span
// start and the single argument; the name and the 60-minute timeframe stay fixed.
Shared<IndicatorCall> call(SymbolArg symbol, std::uint64_t span_start = 0, double period = 14) {
  return Shared(IndicatorCall{"iRSI", {num(period)}, TimeframeArg::of_minutes(60), std::move(symbol), span_start, 9});
}

// The source is fixed to high prices of the chart, so two copies can differ only in count and
// start. Passing nullopt builds a copy without a count.
Shared<ArrayCopy> copy_of(std::optional<std::int64_t> count, std::int64_t start = 0) {
  return Shared(
      ArrayCopy{count, ArrayCopy::Prices{TimeframeArg::chart(), SymbolArg::chart(), PriceField::high}, start, true});
}

TEST(ValueEqualityTest, ComparesFieldByField) {
  struct Case {
    const char* name;
    V a;
    V b;
    bool equal;
  };
  // Both selects hold this one NaN object. Comparing its number would give false, so the row that
  // expects true passes only through the identity shortcut; the conditions and the number 1 are
  // separate objects and are compared by content.
  const Shared<V> shared_nan(num(nan));
  const V select_with_nan = V::Select{Shared(p(1)), shared_nan, Shared(num(1))};
  // Unequal rows mostly change a single part, which shows that this part is compared. Text X and
  // constant X have the same bytes and differ only in their alternative. A timeframe of 60 minutes
  // and one named H1 also differ, because a name is not translated into minutes.
  const std::vector<Case> cases = {
      {"numbers", num(2), num(2), true},
      {"NaN equals nothing", num(nan), num(nan), false},
      {"a NaN in one shared child is that child", select_with_nan, V::Select{Shared(p(1)), shared_nan, Shared(num(1))},
       true},
      {"NaN in two children", choice(p(1), num(nan), num(1)), choice(p(1), num(nan), num(1)), false},
      {"different variants", num(1), V::boolean(true), false},
      {"texts by bytes", V::text("ab"), V::text("ab"), true},
      {"text and constant of one name", V::text("X"), V::named_constant("X"), false},
      {"prices at other shifts", close_at(1), close_at(2), false},
      {"prices of other timeframes",
       S(S::Price{TimeframeArg::of_minutes(60), SymbolArg::chart(), 1, PriceField::close}),
       S(S::Price{TimeframeArg::named("H1"), SymbolArg::chart(), 1, PriceField::close}), false},
      {"calc operator", V::Calc("+", close_at(), num(1)), V::Calc("-", close_at(), num(1)), false},
      {"calc operands", V::Calc("+", close_at(), num(1)), V::Calc("+", close_at(), num(1)), true},
      {"unknowns by reasons", unknown_value(K::loop, "i"), unknown_value(K::loop, "i"), true},
      {"unknowns with other texts", unknown_value(K::loop, "i"), unknown_value(K::loop, "j"), false},
      {"handles by symbol", V::IndicatorHandle{call(SymbolArg::chart())}, V::IndicatorHandle{call(SymbolArg::other())},
       false},
      {"handles whatever their span", V::IndicatorHandle{call(SymbolArg::chart(), 1)},
       V::IndicatorHandle{call(SymbolArg::chart(), 2)}, true},
      {"buffers by symbol", S(S::IndicatorBuffer{call(SymbolArg::chart()), 0, 1}),
       S(S::IndicatorBuffer{call(SymbolArg::named("EURUSD")), 0, 1}), false},
      {"copies with and without a count", V::CopiedArray{copy_of(5)}, V::CopiedArray{copy_of(std::nullopt)}, false},
      {"copies of other starts", V::CopiedArray{copy_of(5, 0)}, V::CopiedArray{copy_of(5, 1)}, false},
      {"copies alike", V::WindowCandle{copy_of(5), 2}, V::WindowCandle{copy_of(5), 2}, true},
      {"dates", now(-60), now(-60), true},
      {"date clocks", V::DateTime{0, 0, true, true}, now(), false},
      {"kept values by name", S(S::ValueWhen{Shared(p(1)), Shared(close_at()), shared_text("a"), 1}),
       S(S::ValueWhen{Shared(p(1)), Shared(close_at()), shared_text("b"), 1}), false},
      {"entries flags", S(S::EntriesToday{1}), S(S::EntriesToday{0}), false},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the later rows run after a mismatch, and the message gives the row's name
    // with both values.
    EXPECT_EQ(value_eq(c.a, c.b), c.equal) << c.name << ": " << text_of(c.a) << " / " << text_of(c.b);
  }
}

TEST(ValueEqualityTest, ConditionsCompareSpansNotReasonsOfUnknowns) {
  struct Case {
    const char* name;
    C a;
    C b;
    bool equal;
  };
  // At span 3 the reasons account and spread still match, while spans 3 and 4 differ even with the
  // same reason. The nots row shows that this rule holds below a shared child too. The and/or row
  // has the same members on both sides and differs only in the kind of list.
  const std::vector<Case> cases = {
      {"unknowns at one span", unknown_cond(3, K::account), unknown_cond(3, K::spread), true},
      {"unknowns at two spans", unknown_cond(3, K::account), unknown_cond(4, K::account), false},
      {"comparisons at two spans", p(1), cmp(ComparisonOp::gt, close_at(1), num(0), 2), false},
      {"comparison operators", p(1), cmp(ComparisonOp::ge, close_at(1), num(0), 1), false},
      {"nots", C::Not{Shared(unknown_cond(3))}, C::Not{Shared(unknown_cond(3, K::loop))}, true},
      {"lists in order", all({p(1), p(2)}), all({p(1), p(2)}), true},
      {"lists out of order", all({p(1), p(2)}), all({p(2), p(1)}), false},
      {"and and or", all({p(1), p(2)}), any({p(1), p(2)}), false},
      {"lists of other lengths", any({p(1), p(2)}), any({p(1)}), false},
      {"constants", C::constant(true), C::constant(true), true},
  };
  for (const Case& c : cases) EXPECT_EQ(cond_eq(c.a, c.b), c.equal) << c.name;
}

TEST(ValueEqualityTest, IndicatorCallsIgnoreTheSymbolAndHandlesDoNot) {
  // Name, argument and timeframe agree and only the symbol differs, so this pair separates the two
  // functions: the call matches and the handle does not.
  EXPECT_TRUE(indicator_call_eq(*call(SymbolArg::chart()), *call(SymbolArg::other())));
  EXPECT_FALSE(indicator_handle_eq(*call(SymbolArg::chart()), *call(SymbolArg::other())));
  // Span starts 1 and 7 do not count, but the argument does: 14 against 21 below is a different
  // call.
  EXPECT_TRUE(indicator_handle_eq(*call(SymbolArg::named("EURUSD"), 1), *call(SymbolArg::named("EURUSD"), 7)));
  EXPECT_FALSE(indicator_call_eq(*call(SymbolArg::chart(), 0, 14), *call(SymbolArg::chart(), 0, 21)));
}

TEST(ValueEqualityTest, TimeframeAndSymbolArguments) {
  EXPECT_TRUE(timeframe_arg_eq(TimeframeArg::chart(), TimeframeArg::chart()));
  EXPECT_TRUE(timeframe_arg_eq(TimeframeArg::of_minutes(15), TimeframeArg::of_minutes(15)));
  EXPECT_FALSE(timeframe_arg_eq(TimeframeArg::of_minutes(15), TimeframeArg::of_minutes(16)));
  EXPECT_TRUE(timeframe_arg_eq(TimeframeArg::named("tf"), TimeframeArg::named("tf")));
  // Names are matched with case, for timeframes here and for symbols below.
  EXPECT_FALSE(timeframe_arg_eq(TimeframeArg::named("tf"), TimeframeArg::named("TF")));
  // The chart's timeframe is a kind of its own and not a length of zero minutes.
  EXPECT_FALSE(timeframe_arg_eq(TimeframeArg::chart(), TimeframeArg::of_minutes(0)));
  EXPECT_FALSE(timeframe_arg_eq(TimeframeArg::named(""), TimeframeArg::chart()));

  EXPECT_TRUE(text_arg_eq(SymbolArg::other(), SymbolArg::other()));
  EXPECT_TRUE(text_arg_eq(SymbolArg::named("EURUSD"), SymbolArg::named("EURUSD")));
  EXPECT_FALSE(text_arg_eq(SymbolArg::named("EURUSD"), SymbolArg::named("eurusd")));
  EXPECT_FALSE(text_arg_eq(SymbolArg::chart(), SymbolArg::named("")));

  // Chart, named by bytes (a prefix first), other.
  const std::vector<SymbolArg> ordered = {SymbolArg::chart(),           SymbolArg::named("EUR"),
                                          SymbolArg::named("EURUSD"),   SymbolArg::named("GBP"),
                                          SymbolArg::named("\xc3\xa9"), SymbolArg::other()};
  // Checks neighbouring pairs, five for the six symbols. EUR must come before EURUSD as its
  // prefix, and the name starting with byte 0xc3 comes after GBP only if bytes are ordered as
  // unsigned.
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) EXPECT_LT(ordered[i], ordered[i + 1]) << i;
}

TEST(ValueSizeTest, CountsNodes) {
  // Two nodes, the negation and the unknown inside it; the sums below add them as 2u.
  const C not_unknown = C::Not{Shared(unknown_cond(1))};
  const V sum = V::Calc("+", close_at(), num(1));
  EXPECT_EQ(value_size(sum), 3u);
  // The select itself is 1, its condition 2, the sum 3 and the last number 1, which makes 7.
  EXPECT_EQ(value_size(choice(not_unknown, sum, num(2))), 1u + 2u + 3u + 1u);
  EXPECT_EQ(value_size(V::condition(p(1))), 3u);  // the condition's size, no node of its own
  // A series counts as one node: neither the condition nor the three-node sum inside it is added.
  EXPECT_EQ(value_size(S(S::ValueWhen{Shared(p(1)), Shared(sum), shared_text("x"), 1})), 1u);
  // The outer list is 1, its first member 3, and the inner list 1 + 3 + 2 = 6, so 10 in all.
  EXPECT_EQ(cond_size(all({p(1), any({p(2), not_unknown})})), 1u + 3u + (1u + 3u + 2u));
  // The comparison is 1, the sum on its left 3, and the condition on its right 3 without a wrapper
  // node, so 7.
  EXPECT_EQ(cond_size(cmp(ComparisonOp::lt, sum, V::condition(p(2)), 9)), 1u + 3u + 3u);
  EXPECT_EQ(cond_size(C::constant(false)), 1u);
}

TEST(ValueObstacleTest, NamesWhatCannotServeAsANumber) {
  struct Case {
    V value;
    std::optional<UnknownReason> reason;
  };
  const Shared<ArrayCopy> copy = copy_of(3);
  // The rows from the number 1 onwards expect no obstacle, and they include a bool, a text and a
  // named constant: this function lets those through even though they are not numbers.
  const std::vector<Case> cases = {
      {V(), UnknownReason{K::untraced, std::string(texts::no_value_yet)}},
      {V::IndicatorHandle{call(SymbolArg::chart())}, UnknownReason{K::bookkeeping, "an indicator handle"}},
      {V::CopiedArray{copy}, UnknownReason{K::untraced, "a value that is not a number"}},
      {V::CandleRecord{TimeframeArg::chart(), SymbolArg::chart(), 0},
       UnknownReason{K::untraced, "a value that is not a number"}},
      {V::ExtremePosition{TimeframeArg::chart(), SymbolArg::chart(), 5, 1, true, PriceField::high},
       UnknownReason{K::untraced, "a value that is not a number"}},
      {now(), UnknownReason{K::date_or_clock, ""}},
      {V::WindowCandle{copy, 0}, UnknownReason{K::untraced, "one candle of a window of time"}},
      {V::ArrayPosition{copy, true}, UnknownReason{K::untraced, "a position in an array"}},
      {unknown_value(K::account), UnknownReason{K::account, ""}},
      {num(1), std::nullopt},
      {V::boolean(false), std::nullopt},
      {V::text("a"), std::nullopt},
      {V::named_constant("MODE_SMA"), std::nullopt},
      {close_at(), std::nullopt},
      {V::Calc("+", close_at(), num(1)), std::nullopt},
      {V::condition(p(1)), std::nullopt},
      {choice(p(1), num(1), num(2)), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<UnknownReasons> obstacle = value_obstacle(c.value);
    // This has to be an ASSERT: it leaves the test when the obstacle is missing, before the line
    // below dereferences it.
    ASSERT_EQ(obstacle.has_value(), c.reason.has_value()) << text_of(c.value);
    if (c.reason) {
      EXPECT_TRUE(has_reasons(*obstacle, {*c.reason})) << text_of(c.value);
    }
  }
  // An unknown's own list, not a copy.
  const V unknown = unknown_value(K::loop, "i");
  EXPECT_TRUE(same_list(*value_obstacle(unknown), unknown.as<V::Unknown>()->reasons));
}

}  // namespace
}  // namespace velmar::mql5
