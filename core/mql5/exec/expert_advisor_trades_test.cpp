// The trade calls, handles and point uses that the Expert Advisors of testdata/ the reader reads
// whole leave after OnInit and one recorded OnTick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mql5/exec/testing/builtin_fixture.hpp"
#include "mql5/value/value_algebra.hpp"
#include "support/files.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using Kind = TradeCallKind;

// A file that cannot be read is noted as a test failure and read as empty text, so the caller goes
// on with an empty program rather than stopping here.
std::string testdata(const char* file) {
  const auto text = support::read_file(std::string(VELMAR_SOURCE_DIR) + "/core/mql5/testdata/" + file, "test");
  EXPECT_TRUE(text.has_value()) << file;
  return text.value_or("");
}

// OnInit as the run starts, then one tick whose trade calls are recorded.
struct RecordedRun {
  explicit RecordedRun(const char* file) : p(testdata(file), 0.0001) {
    if (p.executor.functions.contains("OnInit")) (void)p.call("OnInit");
    // Set only after OnInit has returned, so the lists the tests compare start with the tick.
    // OnTick is called without a lookup like the one above, so each file used here has to define
    // it.
    p.executor.recording = true;
    (void)p.call("OnTick");
  }
  [[nodiscard]] std::vector<Kind> kinds() const {
    std::vector<Kind> out;
    for (const TradeCall& c : p.executor.run.trade_calls) out.push_back(c.kind);
    return out;
  }
  Program p;
};

// A member of the And (or the condition itself) that is this comparison of values.
bool requires_comparison(const C& cond, ComparisonOp op, const V& left, const V& right) {
  // Left is compared with left and right with right: a member held as top < close does not match a
  // search for close > top.
  const auto matches = [&](const C& c) {
    const auto* compare = c.as<C::Compare>();
    return compare != nullptr && compare->op == op && value_eq(compare->left, left) && value_eq(compare->right, right);
  };
  const std::vector<C>* members = cond.list_members();
  // In a list that is not an And, one member need not hold for the condition to hold, so its
  // members are not searched. The condition is then compared as a whole and, being no single
  // comparison, does not match.
  if (members == nullptr || !cond.is<C::And>()) return matches(cond);
  return std::ranges::any_of(*members, matches);
}

TEST(ExpertAdvisorTradesTest, EachFileRecordsTheTradesItsTickCanMake) {
  struct Case {
    const char* file;
    std::vector<Kind> kinds;
    std::size_t handles;
    std::size_t old_form_calls;
  };
  // The kinds are compared as a sequence, so a row also fixes the order in which the tick reaches
  // its trades. The call in the MQL4 form of the first file counts as an old form call and not as
  // a handle.
  const Case cases[] = {
      {"mql4_style_orders.mq5", {Kind::close, Kind::buy}, 0, 1},
      {"session_breakout.mq5", {Kind::close, Kind::buy}, 0, 0},
      {"request_orders.mq5", {Kind::buy, Kind::sell, Kind::sell_to_close}, 2, 0},
  };
  for (const Case& c : cases) {
    const RecordedRun run(c.file);
    EXPECT_EQ(run.kinds(), c.kinds) << c.file;
    EXPECT_EQ(run.p.executor.run.indicator_calls.size(), c.handles) << c.file;
    EXPECT_EQ(run.p.executor.run.old_form_calls.size(), c.old_form_calls) << c.file;
    EXPECT_FALSE(run.p.executor.run.point_places.empty()) << c.file;
  }
}

TEST(ExpertAdvisorTradesTest, RequestOrdersBreakOutOfTheChannelWithStopsInAtrs) {
  const RecordedRun run("request_orders.mq5");
  const ExpertRun& found = run.p.executor.run;
  ASSERT_EQ(found.trade_calls.size(), 3u);
  ASSERT_EQ(found.indicator_calls.size(), 2u);
  const Shared<IndicatorCall>& atr = found.indicator_calls[0];
  EXPECT_EQ(atr->name, "iATR");
  EXPECT_EQ(found.indicator_calls[1]->timeframe.minutes(), 60);
  for (const char* array : {"g:atr", "g:trend", "g:candles"}) EXPECT_TRUE(run.p.executor.state.as_series.contains(array));

  const V close = close_at(1);
  const V top = S(S::Extreme{TimeframeArg::chart(), SymbolArg::chart(), 20, 2, true, PriceField::high});
  const V trend = S(S::IndicatorBuffer{found.indicator_calls[1], 0, 1});
  const V atr_now = S(S::IndicatorBuffer{atr, 0, 1});
  const V ask = S(S::Price{TimeframeArg::chart(), SymbolArg::chart(), 0, PriceField::ask});

  const TradeCall& buy = found.trade_calls[0];
  // Both comparisons must be members of the same condition: the buy needs the close above the
  // channel top and above the trend line at once.
  EXPECT_TRUE(requires_comparison(buy.cond, ComparisonOp::gt, close, top));
  EXPECT_TRUE(requires_comparison(buy.cond, ComparisonOp::gt, close, trend));
  const ByteSpan request = span_of(run.p, "request", "OrderSend(");
  ASSERT_TRUE(buy.volume && buy.stop && buy.target);
  EXPECT_TRUE(same_value(buy.volume->value, num(0.1)));
  EXPECT_EQ(buy.volume->span, request);
  // The stop lies two ATRs below the ask and the target three above. With an ask of 1.1000 and an
  // ATR of 0.0010 that is a stop at 1.0980 and a target at 1.1030.
  EXPECT_TRUE(same_value(buy.stop->value, binary_value("-", ask, binary_value("*", atr_now, num(2.0)))));
  EXPECT_TRUE(same_value(buy.target->value, binary_value("+", ask, binary_value("*", atr_now, num(3.0)))));
  EXPECT_EQ(buy.span, span_of(run.p, "OrderSend(request, result)"));

  // Index 2 is the sell_to_close of the table in the test above.
  const TradeCall& close_buy = found.trade_calls[2];
  EXPECT_TRUE(requires_comparison(close_buy.cond, ComparisonOp::lt, close, trend));
  ASSERT_TRUE(close_buy.volume);
  // The size of the closing order depends on the open positions, so it reads as unknown with that
  // reason, while the buy above has the fixed volume 0.1.
  EXPECT_TRUE(same_value(close_buy.volume->value, unknown_value(ReasonKind::open_positions)));
  EXPECT_TRUE(run.p.executor.opening_order);
}

}  // namespace
}  // namespace velmar::mql5
