/*
 * Runs short MQL5 programs through the executor and compares what their trading calls leave
 * behind: the recorded kinds in source order, their conditions, their levels with source spans,
 * and the values returned to the program. RecordedTick does the common work of reading the source,
 * turning recording on and calling OnTick once. Results are stored in undeclared globals such as r
 * and read back after the run. Spans are found by searching the source text, so the numbers in a
 * program are chosen to be told apart by their first occurrence.
 */
#include "mql5/exec/trade_calls.hpp"

#include <gtest/gtest.h>

#include "mql5/exec/testing/builtin_fixture.hpp"
#include "mql5/value/condition_algebra.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;
using Kind = TradeCallKind;

// Has to match the reason and text that the order calls answer with.
const V order_result = unknown_value(K::bookkeeping, "the result of an order");

// OnTick run once with recording on.
struct RecordedTick {
  // Recording goes on after Program has evaluated inputs and globals, so the records come from
  // OnTick alone.
  explicit RecordedTick(std::string text) : p(std::move(text)) {
    p.executor.recording = true;
    (void)p.call("OnTick");
  }
  [[nodiscard]] const std::vector<TradeCall>& calls() const { return p.executor.run.trade_calls; }
  [[nodiscard]] std::vector<Kind> kinds() const {
    std::vector<Kind> out;
    for (const TradeCall& c : calls()) out.push_back(c.kind);
    return out;
  }
  // Close[1] > Open[1] as OnTick compares it, at its first occurrence after `after`.
  [[nodiscard]] C rising(std::string_view after = "") const {
    // A comparison carries its place in the source, so the same text at two places gives two
    // different conditions; `after` picks the one that is meant.
    return p.compared("OnTick", "Close[1] > Open[1]", ComparisonOp::gt, close_at(1), price(PriceField::open), after);
  }
  Program p;
};

::testing::AssertionResult arg_is(const std::optional<TradeArg>& arg, const V& value, ByteSpan span) {
  // Fails early with its own message when the argument is absent, which also keeps the reads below
  // from touching an empty optional.
  if (!arg) return ::testing::AssertionFailure() << "no argument";
  if (!(arg->span == span)) return ::testing::AssertionFailure() << "span " << arg->span.start << "-" << arg->span.end;
  return same_value(arg->value, value);
}

// Three calls with one, five and four arguments show that a level is present exactly when its
// argument is written.
TEST(TradeMethodTest, BuyAndSellRecordVolumeStopAndTarget) {
  RecordedTick t(
      "CTrade trade;\n"
      "void OnTick() {\n"
      "  if (Close[1] > Open[1]) trade.Buy(0.1);\n"
      "  trade.Buy(0.5, _Symbol, 0, 1.1, 1.3);\n"
      "  r = trade.Sell(0.2, _Symbol, 0, 1.4);\n"
      "}\n");
  ASSERT_EQ(t.kinds(), (std::vector<Kind>{Kind::buy, Kind::buy, Kind::sell}));
  const TradeCall& guarded = t.calls()[0];
  // The guard of the if becomes the condition of the record, compared with the same source place.
  EXPECT_TRUE(same_cond(guarded.cond, t.rising()));
  EXPECT_EQ(guarded.span, span_of(t.p, "trade.Buy(0.1)"));
  EXPECT_TRUE(arg_is(guarded.volume, num(0.1), span_of(t.p, "0.1")));
  // Buy(0.1) stops at index 0, so the stop at 3 and the target at 4 are none.
  EXPECT_FALSE(guarded.stop || guarded.target);
  const TradeCall& levels = t.calls()[1];
  // The earlier if does not leak into the calls after it: this one is reached unconditionally.
  EXPECT_TRUE(levels.cond.is_const(true));
  EXPECT_TRUE(arg_is(levels.volume, num(0.5), span_of(t.p, "0.5")));
  EXPECT_TRUE(arg_is(levels.stop, num(1.1), span_of(t.p, "1.1")));
  EXPECT_TRUE(arg_is(levels.target, num(1.3), span_of(t.p, "1.3")));
  EXPECT_TRUE(arg_is(t.calls()[2].stop, num(1.4), span_of(t.p, "1.4")));
  // Sell has four arguments, so index 3 gives the stop 1.4 and index 4 does not exist.
  EXPECT_FALSE(t.calls()[2].target);
  EXPECT_TRUE(same_value(t.p.global("r"), order_result));
  EXPECT_TRUE(t.p.executor.opening_order);
}

TEST(TradeMethodTest, NothingIsRecordedWhileRecordingIsOffOrOnAPathThatCannotHappen) {
  // A bare Program leaves recording off, so neither the buy nor the close is kept.
  Program off("CTrade trade;\nvoid OnTick() { trade.Buy(1); trade.PositionClose(_Symbol); }\n");
  (void)off.call("OnTick");
  EXPECT_TRUE(off.executor.run.trade_calls.empty());
  EXPECT_TRUE(off.executor.opening_order);  // a market order is noted all the same

  // Inside `if (up)` the guard `!up` contradicts the path, so the buy folds to false and is
  // dropped, while the sell after it stays.
  RecordedTick never(
      "CTrade trade;\n"
      "void OnTick() { bool up = Close[1] > Open[1]; if (up) { if (!up) trade.Buy(1); trade.Sell(1); } }\n");
  EXPECT_EQ(never.kinds(), std::vector<Kind>{Kind::sell});

  // The call's own condition against the path: dropped when together they cannot hold.
  Program direct("void OnTick() { }\n");
  direct.executor.recording = true;
  const C up = cmp(ComparisonOp::gt, close_at(1), num(0), 1);
  // Puts a condition on the frame by hand, as if execution stood inside an if, to test
  // record_trade_call without any trading code in the program.
  direct.executor.innermost().conds.push_back(up);
  record_trade_call(direct.executor, TradeCall{Kind::buy, negate_condition(up), {}, {}, {}, {}});
  record_trade_call(direct.executor, TradeCall{Kind::sell, C::constant(true), {}, {}, {}, {}});
  ASSERT_EQ(direct.executor.run.trade_calls.size(), 1u);
  // The path holds up and the sell adds a constant true, so what remains is up itself. The buy,
  // under not up, has gone.
  EXPECT_TRUE(same_cond(direct.executor.run.trade_calls[0].cond, up));
}

// Nine records come from eight calls, because the PositionOpen with a conditional type gives a buy
// and a sell. The counter n tells which arguments were evaluated: BuyLimit and
// PositionClosePartial each add one, PositionModify none, which leaves 2.
TEST(TradeMethodTest, OtherOrderMethodsOfTheTradeClasses) {
  RecordedTick t(
      "class MyTrade : public CTrade { };\nCTrade trade;\nMyTrade mine;\nint n = 0;\n"
      "void OnTick() {\n"
      "  trade.BuyLimit(0.1, 1.2, _Symbol, n++);\n"
      "  trade.OrderOpen(_Symbol, ORDER_TYPE_BUY_STOP, 0.1);\n"
      "  trade.PositionClosePartial(_Symbol, n++);\n"
      "  trade.PositionModify(n++, 1.05, 1.25);\n"
      "  trade.PositionModify(_Symbol, 1.06);\n"
      "  mine.Buy(0.3);\n"
      "  trade.PositionOpen(_Symbol, Close[1] > Open[1] ? ORDER_TYPE_BUY : ORDER_TYPE_SELL, 0.4, 0, 1.0, 2.0);\n"
      "  trade.PositionOpen(_Symbol);\n"
      "}\n");
  ASSERT_EQ(t.kinds(), (std::vector<Kind>{Kind::pending, Kind::pending, Kind::close, Kind::modify, Kind::modify,
                                          Kind::buy, Kind::buy, Kind::sell, Kind::run_time_side}));
  EXPECT_TRUE(same_value(t.p.global("n"), num(2)));  // the ticket of PositionModify is not read
  const TradeCall& modify = t.calls()[3];
  EXPECT_FALSE(modify.volume);
  EXPECT_TRUE(arg_is(modify.stop, num(1.05), span_of(t.p, "1.05")));
  EXPECT_TRUE(arg_is(modify.target, num(1.25), span_of(t.p, "1.25")));
  // The second PositionModify has just two arguments, so index 2, the target, is missing.
  EXPECT_FALSE(t.calls()[4].target);
  const C up = t.rising();
  // The two sides of one PositionOpen carry opposite conditions but share their levels, which are
  // checked on the sell.
  EXPECT_TRUE(same_cond(t.calls()[6].cond, up));
  EXPECT_TRUE(same_cond(t.calls()[7].cond, negate_condition(up)));
  EXPECT_TRUE(arg_is(t.calls()[7].volume, num(0.4), span_of(t.p, "0.4")));
  // A plain search for 1.0 would stop at the 1.05 of PositionModify, so the search starts at the
  // arguments of PositionOpen.
  EXPECT_TRUE(arg_is(t.calls()[7].stop, num(1.0), span_of(t.p, "1.0", "0.4, 0, ")));
  EXPECT_TRUE(arg_is(t.calls()[7].target, num(2.0), span_of(t.p, "2.0")));
  // PositionOpen(_Symbol) is recorded although it has neither type nor volume.
  EXPECT_FALSE(t.calls()[8].volume);
}

// CWidget is not a class the answers know and `undeclared` has no declaration at all, so the two
// cover the fallback for unfamiliar objects. PositionType is tried on both a known and an
// unfamiliar class, since its answer must not depend on the class.
TEST(TradeMethodTest, InformationMethodsByClass) {
  const std::string decls =
      "CTrade trade;\nCSymbolInfo sym;\nCAccountInfo acc;\nCPositionInfo pos;\nCDealInfo deal;\nCWidget w;\n";
  // Ask and Bid are expected as prices of the chart's own symbol and timeframe.
  const auto quote = [](PriceField field) { return S(S::Price{TimeframeArg::chart(), SymbolArg::chart(), 0, field}); };
  const ExprCase cases[] = {
      {"trade.SetExpertMagicNumber(7)", V()},
      {"trade.LogLevel(1)", V()},
      {"trade.ResultRetcode()", order_result},
      {"sym.Ask()", quote(PriceField::ask)},
      {"sym.Bid()", quote(PriceField::bid)},
      {"sym.Point()", unknown_value(K::symbol_setting, "the point size")},
      {"sym.Spread()", unknown_value(K::spread)},
      {"sym.Refresh()", unknown_value(K::bookkeeping, "a symbol refresh")},
      {"sym.RefreshRates()", unknown_value(K::bookkeeping, "a symbol refresh")},
      {"sym.StopsLevel()", unknown_value(K::symbol_setting, "the symbol's specification")},
      {"acc.Balance()", unknown_value(K::account)},
      {"pos.Volume()", unknown_value(K::open_positions)},
      {"deal.Profit()", unknown_value(K::open_positions)},
      {"pos.PositionType()", unknown_value(K::position_choice)},
      {"w.PositionType()", unknown_value(K::position_choice)},
      {"w.SetColor(1)", V()},
      {"w.Draw(1)", unknown_value(K::unknown_function, "Draw()")},
      {"undeclared.Fetch()", unknown_value(K::unknown_function, "Fetch()")},
  };
  // No point size is passed here, which is why sym.Point() is expected to be unknown.
  expect_values(cases, decls);
  // With a point of 0.001 the digits can be worked out: three decimals.
  EXPECT_TRUE(same_value(value_of("sym.Digits()", decls, 0.001), num(3)));
}

// Seven calls leave four records: removing an order, a request that is no variable and a call
// without arguments add none. The request keeps its fields from call to call, so each step changes
// just the field under test.
TEST(OrderSendTest, TheRequestFormReadsTheFieldsOfTheRequest) {
  RecordedTick t(
      "MqlTradeRequest req;\nMqlTradeResult res;\n"
      "void OnTick() {\n"
      "  ZeroMemory(req);\n"
      "  req.action = TRADE_ACTION_DEAL; req.type = ORDER_TYPE_SELL; req.volume = 0.1; req.sl = 1.2; req.tp = 1.0;\n"
      "  r = OrderSend(req, res);\n"
      "  req.position = PositionGetTicket(0);\n"
      "  OrderSend(req, res);\n"
      "  req.action = TRADE_ACTION_SLTP;\n"
      "  OrderSend(req, res);\n"
      "  req.action = TRADE_ACTION_PENDING;\n"
      "  OrderSendAsync(req, res);\n"
      "  req.action = TRADE_ACTION_REMOVE;\n"
      "  OrderSend(req, res);\n"
      "  OrderSend(5, res);\n"
      "  OrderSend();\n"
      "}\n");
  // ZeroMemory leaves position at 0, so the first deal is a plain sell. Once position holds the
  // result of PositionGetTicket, the same deal becomes sell_to_close.
  ASSERT_EQ(t.kinds(), (std::vector<Kind>{Kind::sell, Kind::sell_to_close, Kind::modify, Kind::pending}));
  EXPECT_TRUE(same_value(t.p.global("r"), order_result));
  // Levels read from a request point at the request argument of the call, not at the assignments
  // that filled its fields.
  const ByteSpan request = span_of(t.p, "req", "r = OrderSend(");
  const TradeCall& sell = t.calls()[0];
  EXPECT_TRUE(arg_is(sell.volume, num(0.1), request));
  EXPECT_TRUE(arg_is(sell.stop, num(1.2), request));
  EXPECT_TRUE(arg_is(sell.target, num(1.0), request));
  EXPECT_EQ(sell.span, span_of(t.p, "OrderSend(req, res)"));
  const TradeCall& modify = t.calls()[2];
  EXPECT_FALSE(modify.volume);
  // The stop and target set before the first call are still in the request; the volume is too, but
  // a modify does not take it.
  EXPECT_TRUE(modify.stop && modify.target);
  EXPECT_FALSE(t.calls()[3].volume || t.calls()[3].stop || t.calls()[3].target);
  // Sells open no buy, but they are market orders all the same.
  EXPECT_TRUE(t.p.executor.opening_order);
}

// Both forms must split a conditional side into a buy and a sell. The request starts from {}, so
// it names no position and the deals stay plain buy and sell.
TEST(OrderSendTest, ATypeChosenByAConditionRecordsBothSides) {
  RecordedTick t(
      "MqlTradeRequest req = {};\nMqlTradeResult res;\n"
      "void OnTick() {\n"
      "  req.action = TRADE_ACTION_DEAL;\n"
      "  req.type = Close[1] > Open[1] ? ORDER_TYPE_BUY : ORDER_TYPE_SELL;\n"
      "  OrderSend(req, res);\n"
      "  OrderSend(Symbol(), Close[1] > Open[1] ? OP_BUY : OP_SELL, 0.1, Ask, 3);\n"
      "}\n");
  ASSERT_EQ(t.kinds(), (std::vector<Kind>{Kind::buy, Kind::sell, Kind::buy, Kind::sell}));
  // For the request, the condition belongs to the assignment of req.type, where the comparison is
  // first made, and not to the OrderSend line.
  const C request_up = t.rising();
  EXPECT_TRUE(same_cond(t.calls()[0].cond, request_up));
  EXPECT_TRUE(same_cond(t.calls()[1].cond, negate_condition(request_up)));
  // The long form makes the comparison a second time inside its own arguments, so the search has
  // to start at that call.
  const C long_up = t.rising("OrderSend(Symbol()");
  EXPECT_TRUE(same_cond(t.calls()[2].cond, long_up));
  EXPECT_TRUE(same_cond(t.calls()[3].cond, negate_condition(long_up)));
}

// The side is given as OP_BUY, OP_SELL, OP_BUYLIMIT, an undeclared name and the number 1. The
// undeclared name leaves the side to run time, and 1 reads as a sell.
TEST(OrderSendTest, TheLongFormReadsCommandVolumeStopAndTarget) {
  RecordedTick t(
      "int n = 0;\n"
      "void OnTick() {\n"
      "  OrderSend(Symbol(), OP_BUY, 0.1, Ask, n++);\n"
      "  OrderSend(Symbol(), OP_SELL, 0.2, Bid, 3, 1.5, 1.1, \"note\", n++);\n"
      "  OrderSend(Symbol(), OP_BUYLIMIT, 0.3, 1.0, 3);\n"
      "  OrderSend(Symbol(), command, 0.4, Ask, 3);\n"
      "  OrderSend(Symbol(), 1, 0.5, Bid, 3);\n"
      "}\n");
  ASSERT_EQ(t.kinds(), (std::vector<Kind>{Kind::buy, Kind::sell, Kind::pending, Kind::run_time_side, Kind::sell}));
  // Both n++ stand at indices the long form does not read, 4 and 8, so neither runs.
  EXPECT_TRUE(same_value(t.p.global("n"), num(0)));
  const TradeCall& buy = t.calls()[0];
  EXPECT_TRUE(arg_is(buy.volume, num(0.1), span_of(t.p, "0.1")));
  // Five arguments are the fewest for the long form, and they end before the stop at index 5.
  EXPECT_FALSE(buy.stop || buy.target);
  EXPECT_TRUE(arg_is(t.calls()[1].stop, num(1.5), span_of(t.p, "1.5")));
  EXPECT_TRUE(arg_is(t.calls()[1].target, num(1.1), span_of(t.p, "1.1")));
}

// Closes leave records, while calculations and reads of a position give just values. The missing
// arguments of OrderCalcMargin() must still give an account value.
TEST(TradingBuiltinTest, ClosesAccountCalculationsAndPositionReads) {
  RecordedTick t(
      "double profit;\nint n = 0;\n"
      "void OnTick() {\n"
      "  OrderClose(n++, 0.1, Bid, 3);\n"
      "  r = PositionClose(_Symbol);\n"
      "  calc = OrderCalcProfit(ORDER_TYPE_BUY, _Symbol, 1.0, n++, 1.2, profit);\n"
      "  side = PositionGetInteger(POSITION_TYPE);\n"
      "  order_side = OrderGetInteger(ORDER_TYPE);\n"
      "  opened = PositionGetInteger(POSITION_TIME);\n"
      "  total = OrdersTotal();\n"
      "  margin = OrderCalcMargin();\n"
      "}\n");
  // OrderCalcProfit names ORDER_TYPE_BUY but places nothing, so the two closes stand alone.
  EXPECT_EQ(t.kinds(), (std::vector<Kind>{Kind::close, Kind::close}));
  EXPECT_TRUE(t.calls()[0].cond.is_const(true));
  // One n++ comes from OrderClose and one from an input of OrderCalcProfit, so both evaluate them.
  EXPECT_TRUE(same_value(t.p.global("n"), num(2)));
  EXPECT_TRUE(same_value(t.p.global("r"), order_result));
  EXPECT_TRUE(same_value(t.p.global("calc"), unknown_value(K::account)));
  // The last argument of OrderCalcProfit is written to, so profit changes although the program
  // never assigns it.
  EXPECT_TRUE(same_value(t.p.global("profit"), unknown_value(K::account)));
  EXPECT_TRUE(same_value(t.p.global("margin"), unknown_value(K::account)));
  EXPECT_TRUE(same_value(t.p.global("side"), unknown_value(K::position_choice)));
  EXPECT_TRUE(same_value(t.p.global("order_side"), unknown_value(K::position_choice)));
  EXPECT_TRUE(same_value(t.p.global("opened"), unknown_value(K::open_positions)));
  EXPECT_TRUE(same_value(t.p.global("total"), unknown_value(K::open_positions)));
  // Closing is no market entry, so the flag stays unset.
  EXPECT_FALSE(t.p.executor.opening_order);
}

TEST(SymbolArgTest, WhichSymbolAValueNames) {
  struct Case {
    V value;
    SymbolArg::Kind kind;
    std::string_view name;
  };
  // The values 0 and 1, and the constants _Symbol and SYMBOL_BID, stand as pairs: being a number
  // or a named constant is not enough to mean the chart. The name is filled just for a text that
  // names a symbol.
  const Case cases[] = {
      {num(0), SymbolArg::Kind::chart, ""},
      {V::text(""), SymbolArg::Kind::chart, ""},
      {V::named_constant("NULL"), SymbolArg::Kind::chart, ""},
      {V::named_constant("_Symbol"), SymbolArg::Kind::chart, ""},
      {V::text("EURUSD"), SymbolArg::Kind::named, "EURUSD"},
      {num(1), SymbolArg::Kind::other, ""},
      {V::named_constant("SYMBOL_BID"), SymbolArg::Kind::other, ""},
      {close_at(1), SymbolArg::Kind::other, ""},
      {unknown_value(K::untraced, "pair"), SymbolArg::Kind::other, ""},
      {V(), SymbolArg::Kind::other, ""},
  };
  for (const Case& c : cases) {
    const SymbolArg got = symbol_arg(c.value);
    // The value is printed on failure, since the rows share these two checks.
    EXPECT_EQ(got.kind(), c.kind) << text_of(c.value);
    EXPECT_EQ(got.name(), c.name) << text_of(c.value);
  }
  // The value of Symbol() and an input left empty name the chart's symbol.
  Program p("input string Pair = \"\";\nvoid OnTick() { a = Symbol(); }\n");
  (void)p.call("OnTick");
  EXPECT_EQ(symbol_arg(p.global("a")).kind(), SymbolArg::Kind::chart);
  EXPECT_EQ(symbol_arg(p.global("Pair")).kind(), SymbolArg::Kind::chart);
}

}  // namespace
}  // namespace velmar::mql5
