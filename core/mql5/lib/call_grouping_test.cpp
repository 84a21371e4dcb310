/*
 * Checks how leaves are gathered, which parts of a condition survive, how calls are split and
 * explained, and which closes are exits. In the conditions, p(n) is a comparison at the span from
 * n to n + 1, and that number ties a leaf to its entry in the outcomes map. The outcomes are
 * written by hand as built or refused, so each test chooses which comparisons count as built.
 * Tables of named rows print the name of the row that fails.
 */
#include "mql5/lib/call_grouping.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/testing/value_fixture.hpp"

namespace velmar::mql5 {
namespace {

using testing::all;
using testing::any;
using testing::close_at;
using testing::cmp;
using testing::num;
using testing::p;
using testing::same_cond;
using testing::unknown_cond;
using C = SymbolicCond;
using K = ReasonKind;
using Op = ComparisonOp;

// Its contents play no part, because the code under test only asks whether an outcome holds a
// value.
const SeriesOutcome kBuilt = new_built_part("mql-1", "close > 0");
SeriesOutcome refusal(std::string_view title) { return refused(title, "why"); }

// The rest of the call keeps its defaults, which is enough because the functions tested here
// decide by kind and condition alone.
TradeCall call_under(C cond, TradeCallKind kind = TradeCallKind::buy) {
  TradeCall call;
  call.kind = kind;
  call.cond = std::move(cond);
  return call;
}

TEST(CallGroupingTest, LeavesAreGatheredByTheirPlaceInTheCode) {
  SpanMap map;
  // One comparison reached on two paths with different values, and an unknown under a Not.
  gather_span_leaves(all({p(3), C::Not{Shared(unknown_cond(1, K::loop, "a loop"))}}), true, map);
  // Span 3 is met again, now from a call that is not a buy: its comparisons grow to two and in_buy
  // stays true.
  gather_span_leaves(any({cmp(Op::gt, close_at(2), num(0), 3), unknown_cond(1, K::account)}), false, map);
  gather_span_leaves(p(5), false, map);
  ASSERT_EQ(map.size(), 3u);
  const SpanLeaves& three = map.at(SpanKey{3, 4});
  EXPECT_EQ(three.comparisons.size(), 2u);
  EXPECT_FALSE(three.unknown);
  EXPECT_TRUE(three.in_buy);
  // The Not around the first unknown leaves no trace, and the reasons of both calls are merged,
  // loop from the first and account from the second.
  const SpanLeaves& one = map.at(SpanKey{1, 2});
  EXPECT_TRUE(one.unknown);
  EXPECT_TRUE(one.reasons.has_kind(K::loop));
  EXPECT_TRUE(one.reasons.has_kind(K::account));
  EXPECT_FALSE(map.at(SpanKey{5, 6}).in_buy);
  // The map is ordered by start, so span 1 comes first although span 3 was gathered before it.
  EXPECT_EQ(map.begin()->first, (SpanKey{1, 2}));

  // Visiting order is not sorted: 7 comes before 2, and the second 7 is listed again.
  EXPECT_EQ(comparison_spans(all({p(7), unknown_cond(1), any({p(2), p(7)})})),
            (std::vector<SpanKey>{{7, 8}, {2, 3}, {7, 8}}));
  EXPECT_TRUE(reads_candles(all({unknown_cond(1), p(2)})));
  // Both sides are plain numbers and the unknown leaf is no comparison, so nothing here reads a
  // series.
  EXPECT_FALSE(reads_candles(all({unknown_cond(1), cmp(Op::gt, num(1), num(0), 2)})));
}

TEST(CallGroupingTest, OnlyBuiltComparisonsAndOrderChecksAreKept) {
  // Spans 1 and 4 are built, 2 is refused and 3 has no entry at all. The last two must be handled
  // alike.
  const ComparisonOutcomes outcomes = {{{1, 2}, kBuilt}, {{2, 3}, refusal("No")}, {{4, 5}, kBuilt}};
  // keep_buildable recognises these checks by their exact text, so the literals have to match the
  // shared constants.
  const C so_false = unknown_cond(8, K::bookkeeping, "succeeds, so false");
  const C so_true = unknown_cond(9, K::bookkeeping, "succeeds, so true");
  struct Row {
    std::string name;
    C cond;
    C kept;
  };
  // The last three rows cover folding: true vanishes from an And, false decides an And, and true
  // decides an Or.
  const std::vector<Row> rows = {
      {"built", p(1), p(1)},
      {"refused", p(2), C::constant(true)},
      {"never translated", p(3), C::constant(true)},
      {"false when the order succeeds", so_false, C::constant(false)},
      {"another unknown", unknown_cond(7, K::loop), C::constant(true)},
      {"not of true when the order succeeds", C::Not{Shared(so_true)}, C::constant(false)},
      {"not of another unknown", C::Not{Shared(so_false)}, C::constant(true)},
      {"and folds", all({p(1), p(2), p(4)}), all({p(1), p(4)})},
      {"and with false", all({p(1), so_false}), C::constant(false)},
      {"or with true", any({p(1), p(2)}), C::constant(true)},
  };
  for (const Row& row : rows) EXPECT_TRUE(same_cond(keep_buildable(row.cond, outcomes), row.kept)) << row.name;
}

TEST(CallGroupingTest, CallsWithAConstantConditionAreLeftOut) {
  const ComparisonOutcomes outcomes = {{{1, 2}, kBuilt}, {{2, 3}, refusal("No")}, {{4, 5}, kBuilt}};
  const std::vector<TradeCall> calls = {call_under(all({p(1), p(2)})), call_under(p(2)),
                                        call_under(unknown_cond(8, K::bookkeeping, "succeeds, so false")),
                                        call_under(p(4))};
  const CallGroup group = group_calls(calls, outcomes);
  // Call 0 reduces to p(1), call 1 to true, call 2 to false, and call 3 stays p(4), so both kinds
  // of constant have to land in left_out.
  EXPECT_EQ(group.kept, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(group.left_out, (std::vector<std::size_t>{1, 2}));
  EXPECT_TRUE(same_cond(group.joined, combine_conditions({p(1), p(4)}, ListKind::or_)));
  EXPECT_EQ(calls_at(calls, group.kept).size(), 2u);

  // No calls give the default group, where joined is true although nothing was kept.
  const CallGroup none = group_calls({}, outcomes);
  EXPECT_TRUE(none.joined.is_const(true));
  EXPECT_TRUE(none.kept.empty() && none.left_out.empty());
}

TEST(CallGroupingTest, ALeftOutCallNamesWhatStoodOnTheWay) {
  ComparisonOutcomes outcomes;
  std::vector<C> leaves;
  // Seven refusals are two more than the sentence has room for, so numbers 5 and 6 must be missing
  // from the result.
  for (int i = 0; i < 7; ++i) {
    outcomes.emplace(SpanKey{10 * i, 10 * i + 1}, refusal("Refusal " + std::to_string(i)));
    leaves.push_back(p(10 * i));
  }
  leaves.push_back(p(10));  // a title already named
  outcomes.emplace(SpanKey{100, 101}, kBuilt);
  leaves.push_back(p(100));
  EXPECT_EQ(left_out_reason(call_under(all(leaves)), outcomes, false),
            "On the way to it: refusal 0, refusal 1, refusal 2, refusal 3, refusal 4.");

  // Unknowns add their explanation when it is unsupported; bookkeeping is not.
  const std::string reason =
      left_out_reason(call_under(all({unknown_cond(1, K::bookkeeping), unknown_cond(2, K::loop, "line 3")})), {},
                      true);
  EXPECT_TRUE(reason.starts_with("On the way to it: a value computed in a loop")) << reason;
  // Waiting for a new candle has the verdict ignored, so no title is collected and the other
  // sentence is used.
  EXPECT_EQ(left_out_reason(call_under(unknown_cond(1, K::once_per_candle)), {}, true),
            "Nothing on the way to it can be built from candles.");
}

TEST(CallGroupingTest, ACloseLimitedToOtherPositionsIsNoExit) {
  const C is_buy = unknown_cond(1, K::position_is_buy);
  const C is_sell = unknown_cond(2, K::position_is_sell);
  // A close of whatever is not a buy is limited to the other side just as one with a sell test is.
  const C not_buy = C::Not{Shared(is_buy)};
  struct Row {
    std::string name;
    TradeCall call;
    bool exit;
  };
  // The last row fixes the depth of the search: a sell test within an Or does not limit the close,
  // because the other branch can still be met.
  const std::vector<Row> rows = {
      {"plain close", call_under(p(1), TradeCallKind::close), true},
      {"close of a buy", call_under(all({p(1), is_buy}), TradeCallKind::close), true},
      {"sell to close", call_under(p(1), TradeCallKind::sell_to_close), true},
      {"buy to close", call_under(p(1), TradeCallKind::buy_to_close), false},
      {"a buy", call_under(p(1)), false},
      {"close of sells", call_under(all({p(1), is_sell}), TradeCallKind::close), false},
      {"close of what is not a buy", call_under(not_buy, TradeCallKind::close), false},
      {"sell test deeper down", call_under(all({p(1), any({is_sell, p(2)})}), TradeCallKind::close), true},
  };
  for (const Row& row : rows) EXPECT_EQ(close_is_exit(row.call), row.exit) << row.name;
}

}  // namespace
}  // namespace velmar::mql5
