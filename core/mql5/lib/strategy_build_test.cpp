#include "mql5/lib/strategy_build.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mql5/graph/testing/graph_fixture.hpp"
#include "mql5/value/value_algebra.hpp"
#include "strategy/strategy_nodes.hpp"

namespace velmar::mql5 {
namespace {

using testing::all;
using testing::close_at;
using testing::cmp;
using testing::num;
using testing::S;
using C = SymbolicCond;
using Op = ComparisonOp;
using V = SymbolicValue;

V close_on(SymbolArg market, TimeframeArg timeframe = TimeframeArg::chart()) {
  return S(S::Price{std::move(timeframe), std::move(market), 1, PriceField::close});
}
V hourly(std::int32_t minutes) { return close_on(SymbolArg::chart(), TimeframeArg::of_minutes(minutes)); }
V open_at(std::int64_t shift = 1) { return testing::price(PriceField::open, shift); }
C day_count_below(double n, std::int64_t id) { return cmp(Op::lt, S(S::EntriesToday{0}), num(n), id); }

TradeCall call(TradeCallKind kind, C cond, std::uint32_t at = 0) {
  TradeCall c;
  c.kind = kind;
  c.cond = std::move(cond);
  c.span = ByteSpan{at, at + 5};
  return c;
}
TradeCall buy(C cond, std::uint32_t at = 0) { return call(TradeCallKind::buy, std::move(cond), at); }

StrategyBuild built_of(std::vector<TradeCall> calls) {
  ExpertRun run;
  run.has_on_tick = true;
  run.trade_calls = std::move(calls);
  return build_strategy(testing::official_registry(), run);
}

const strategy::GraphNode* node_of_kind(const strategy::GraphDocument& graph, std::string_view kind) {
  const auto found = std::ranges::find(graph.nodes, kind, &strategy::GraphNode::kind);
  return found != graph.nodes.end() ? &*found : nullptr;
}

TEST(StrategyBuildTest, TheMainMarketIsTheOneMostSeriesRead) {
  const SymbolArg eur = SymbolArg::named("EURUSD");
  const SymbolArg gbp = SymbolArg::named("GBPUSD");
  struct Row {
    std::string name;
    std::vector<C> conditions;
    SymbolArg main;
  };
  const std::vector<Row> rows = {
      {"nothing read", {}, SymbolArg::chart()},
      {"the chart twice", {cmp(Op::gt, close_at(), close_on(eur), 1), cmp(Op::gt, close_at(), num(1), 2)},
       SymbolArg::chart()},
      {"a named market wins a tie with the chart", {cmp(Op::gt, close_on(eur), close_at(), 1)}, eur},
      {"the later name wins a tie", {cmp(Op::gt, close_on(eur), close_on(gbp), 1)}, gbp},
      {"a chosen market wins a tie", {cmp(Op::gt, close_on(SymbolArg::other()), close_on(gbp), 1)},
       SymbolArg::other()},
      {"comparisons with an unknown part do not count",
       {cmp(Op::gt, close_on(eur), num(1), 1), testing::unknown_cond(1)}, SymbolArg::chart()},
  };
  for (const Row& row : rows) {
    std::vector<TradeCall> calls;
    for (const C& cond : row.conditions) calls.push_back(buy(cond));
    EXPECT_EQ(describe_market(built_of(calls).main_market), describe_market(row.main)) << row.name;
  }
}

TEST(StrategyBuildTest, TheRunTimeframeIsTheSmallestUnlessTheChartIsRead) {
  const auto timeframe_of = [](std::vector<C> conditions) {
    std::vector<TradeCall> calls;
    for (C& cond : conditions) calls.push_back(buy(std::move(cond)));
    return built_of(calls).run_timeframe;
  };
  EXPECT_EQ(timeframe_of({cmp(Op::gt, hourly(60), num(1), 1), cmp(Op::gt, hourly(15), num(1), 2)}).minutes(), 15);
  EXPECT_EQ(timeframe_of({cmp(Op::gt, hourly(60), num(1), 1), cmp(Op::gt, close_at(), num(1), 2)}).kind(),
            TimeframeArg::Kind::chart);
  EXPECT_EQ(timeframe_of({cmp(Op::gt, hourly(240), num(1), 1)}).minutes(), 240);
  // A comparison on another market does not choose the timeframe.
  EXPECT_EQ(timeframe_of({cmp(Op::gt, hourly(60), num(1), 1), cmp(Op::gt, hourly(60), num(2), 3),
                          cmp(Op::gt, close_on(SymbolArg::named("EURUSD"), TimeframeArg::of_minutes(5)), num(1), 2)})
                .minutes(),
            60);
}

TEST(StrategyBuildTest, ARefusalAtASpanIsKeptWhicheverComesFirst) {
  const C on_chart = cmp(Op::gt, close_at(), num(1), 7);
  const C elsewhere = cmp(Op::gt, close_on(SymbolArg::named("EURUSD")), num(1), 7);
  for (const auto& order : {std::vector<C>{on_chart, elsewhere}, std::vector<C>{elsewhere, on_chart}}) {
    // Two buys keep the chart as the main market: it is read once more.
    const StrategyBuild built = built_of({buy(order[0]), buy(order[1]), buy(cmp(Op::gt, open_at(), num(1), 9))});
    const SeriesOutcome& outcome = built.outcomes.at(SpanKey{7, 8});
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(),
              finding_new("Another market", "This comparison reads EURUSD, besides the market the rest of the code "
                                            "reads. VELMAR runs one market per backtest, so it is left out."));
  }
  // Of two built comparisons at one span the one of larger sides is kept.
  const StrategyBuild larger =
      built_of({buy(cmp(Op::gt, close_at(), num(1), 5)), buy(cmp(Op::gt, binary_value("+", close_at(), num(1)), num(1), 5))});
  EXPECT_EQ(larger.outcomes.at(SpanKey{5, 6})->label, "close > 0");
}

TEST(StrategyBuildTest, TheEntryAndExitBecomeTheLongNodes) {
  const C cross = cmp(Op::gt, close_at(), open_at(), 1);
  const StrategyBuild built =
      built_of({buy(all({cross, day_count_below(3, 2)}), 10), buy(all({cmp(Op::gt, close_at(), num(2), 3),
                                                                       day_count_below(3, 4)}), 20),
                call(TradeCallKind::close, cmp(Op::lt, close_at(), open_at(), 5), 30),
                call(TradeCallKind::sell, cmp(Op::lt, close_at(), num(0), 6), 40)});
  ASSERT_TRUE(built.graph.has_value());
  EXPECT_EQ(built.entry_label, "(close > open OR close > 2)");
  EXPECT_EQ(built.exit_label, "close < open");
  const strategy::GraphNode* entry = node_of_kind(*built.graph, strategy::kLongEntryKind);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->params.at("max_entries_per_day"), 3.0);
  EXPECT_EQ(entry->params.at("take_profit_r"), 0.0);
  EXPECT_NE(node_of_kind(*built.graph, strategy::kLongExitKind), nullptr);
  EXPECT_EQ(built.closes.size(), 1u);

  // A kept buy without the limit leaves the setting at 0.
  const StrategyBuild mixed = built_of({buy(all({cross, day_count_below(3, 2)})), buy(cmp(Op::gt, close_at(), num(2), 3))});
  EXPECT_EQ(node_of_kind(*mixed.graph, strategy::kLongEntryKind)->params.at("max_entries_per_day"), 0.0);
}

TEST(StrategyBuildTest, WithoutACandleConditionThereIsNoGraph) {
  const StrategyBuild hours = built_of({buy(cmp(Op::ge, testing::time_part(TimePartKind::hour), num(8), 1))});
  EXPECT_FALSE(hours.graph.has_value());
  EXPECT_FALSE(hours.entry_reads_candles);

  // Every buy left out: the joined condition is true, the entry flag set.
  const StrategyBuild left_out = built_of({buy(testing::unknown_cond(1, ReasonKind::loop))});
  EXPECT_FALSE(left_out.graph.has_value());
  EXPECT_TRUE(left_out.entry_reads_candles);
  EXPECT_EQ(left_out.entry_group.left_out, (std::vector<std::size_t>{0}));
  EXPECT_EQ(buys_in_view(left_out).size(), 1u);

  const StrategyBuild none = built_of({call(TradeCallKind::sell, cmp(Op::lt, close_at(), num(0), 6))});
  EXPECT_FALSE(none.graph.has_value());
  EXPECT_TRUE(none.buys.empty());
}

}  // namespace
}  // namespace velmar::mql5
