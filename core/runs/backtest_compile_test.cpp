/*
 * Checks which graphs the strategy compiler refuses and with what error, and what it returns for
 * those it accepts. Most graphs are small changes to one RSI and SMA strategy, compiled against a
 * fixed hourly dataset without World data. One graph reads World data alone and brings its own
 * inputs. The bar from which trading may start is tested both on a compiled strategy and on
 * warmups set by hand.
 */
#include "runs/backtest_compile.hpp"

#include <gtest/gtest.h>

#include "datasets/csv_import.hpp"
#include "datasets/test_fixtures.hpp"
#include "runs/testing/backtest_fixture.hpp"

namespace velmar::runs {
namespace {

using support::CodedError;
using support::Json;
using testing::GraphBuilder;
using testing::rsi_sma_strategy;

// The dataset is imported anew for each test, since the test framework constructs the fixture once
// per test.
class CompileBacktest : public ::testing::Test {
 protected:
  CompileBacktest()
      : dataset(datasets::import_csv(testing::swinging_csv(120, 3600), "swing.csv", datasets::testing::hourly_spec())
                    .value()) {}
  support::Result<CompiledBacktest> compile(const strategy::GraphDocument& graph) const {
    return compile_backtest(graph, dataset, nullptr);
  }
  // A graph that compiles by mistake gives the code "compiled", which matches no expected error,
  // so the case fails as an ordinary mismatch instead of reading an error that is not there.
  CodedError error(const strategy::GraphDocument& graph) const {
    auto r = compile(graph);
    return r ? CodedError::make("compiled", "") : r.error();
  }
  datasets::Dataset dataset;
};

TEST_F(CompileBacktest, Refusals) {
  GraphBuilder only_exit;
  // The price on the exit's signal is wrong as well, but the missing Long entry is reported first.
  only_exit.node("price", "official.price_series@1").node("x", "strategy.long_exit@1").edge("price", "x", "signal");
  GraphBuilder two_exits = rsi_sma_strategy();
  // The base strategy already has a Long exit, so this one is the second.
  two_exits.node("exit2", "strategy.long_exit@1").edge("above", "exit2", "signal");
  GraphBuilder twice = rsi_sma_strategy();
  // "oversold" already feeds this input, so even a repeat of the same connection is refused.
  twice.edge("oversold", "entry", "signal");
  GraphBuilder stop_port = rsi_sma_strategy();
  // The same connection without the last argument is a valid stop, as stop_and_sl uses it;
  // "output" makes the port unknown.
  stop_port.edge("price", "entry", "stop", "output");
  // A target of 2 times the risk has no size without a stop to measure the risk from.
  GraphBuilder r_without_stop = rsi_sma_strategy({{"take_profit_r", 2}});
  GraphBuilder pct_and_target = rsi_sma_strategy({{"take_profit_pct", 5}});
  pct_and_target.edge("price", "entry", "target");
  GraphBuilder stop_and_sl = rsi_sma_strategy({{"stop_loss_pct", 1}});
  stop_and_sl.edge("price", "entry", "stop");
  // The stop loss is there so that the multiple of the risk has its stop, leaving the two take
  // profits as the only conflict.
  GraphBuilder pct_and_r = rsi_sma_strategy({{"take_profit_pct", 5}, {"take_profit_r", 2}, {"stop_loss_pct", 1}});
  GraphBuilder bad_param = rsi_sma_strategy({{"stop_loss_pct", 0.005}});
  GraphBuilder fixed_daily = rsi_sma_strategy();
  // The daily node has to be connected: an unused node is never collected, so its timeframe would
  // not be compared with the hourly dataset.
  fixed_daily.node("daily", "official.price_series@1", {{"timeframe", "1d"}}).edge("daily", "entry", "stop");
  GraphBuilder ratio_stop = rsi_sma_strategy();
  // An RSI is not a price, so it cannot serve as a stop level.
  ratio_stop.edge("rsi", "entry", "stop");
  GraphBuilder level_entry;
  // The reverse of the case above: a price where a condition is needed.
  level_entry.node("price", "official.price_series@1").node("entry", "strategy.long_entry@1").edge("price", "entry", "signal");

  // Conflicting rules are found before the graph is evaluated; the timeframe and unit errors come
  // from the later steps.
  const std::pair<const GraphBuilder*, CodedError> cases[] = {
      {&only_exit, CodedError::make("backtest_graph", "Add a Long entry node and connect a condition to run a backtest.")},
      {&two_exits, CodedError::make("backtest_graph", "A Strategy can have only one Long exit node in this version.")},
      {&twice, CodedError::make("occupied_input", "Each input accepts exactly one connection.")},
      {&stop_port, CodedError::make("unknown_port", "The Long entry node accepts connections only on its declared inputs.")},
      {&r_without_stop,
       CodedError::make("conflicting_rules",
                        "entry: A take profit in multiples of the risk needs a stop loss or a connected stop level.")},
      {&pct_and_target,
       CodedError::make("conflicting_rules", "entry: Use a connected target level or a take profit setting, not both.")},
      {&stop_and_sl,
       CodedError::make("conflicting_rules", "entry: Use a stop loss percentage or a connected stop level, not both.")},
      {&pct_and_r, CodedError::make("conflicting_rules",
                                    "entry: Use a take profit percentage or a take profit in multiples of the risk, "
                                    "not both.")},
      {&fixed_daily,
       CodedError::make("timeframe", "This strategy's Price Series is fixed to 1d. Run it on 1d data, not 1h.")},
      {&ratio_stop, CodedError::make("unit", "Stop level and target level accept only prices, such as a session low or "
                                             "a close minus an amount.")},
      {&level_entry, CodedError::make("unit", "Long entry and Long exit accept only condition outputs.")},
  };
  // The serialized graph is printed on failure because the cases have no names.
  for (const auto& [graph, expected] : cases) EXPECT_EQ(error(graph->graph()), expected) << graph->graph().serialize();
  // Only the code and the node id at the front are compared, so the wording of the parameter's own
  // message may change.
  const CodedError param = error(bad_param.graph());
  EXPECT_EQ(param.code, "parameter");
  EXPECT_TRUE(param.message.starts_with("entry: ")) << param;
}

TEST_F(CompileBacktest, CompilesConditionsRulesAndNodes) {
  // The __appearance entry sits among the params and must not make the compilation fail.
  GraphBuilder g = rsi_sma_strategy({{"take_profit_r", 2}, {"stop_loss_pct", 1}, {"__appearance", {{"tag", "t"}}}});
  // This node reads the price but nothing reads it, so it must be missing from the compiled nodes
  // below.
  g.node("unused", "official.sma@1", {{"period", 3}}).edge("price", "unused", "series");
  auto compiled = compile(g.graph());
  ASSERT_TRUE(compiled) << compiled.error();
  EXPECT_EQ(compiled->risk.stop_loss, simulation::StopRule::percent(1));
  EXPECT_EQ(compiled->risk.take_profit, simulation::TargetRule::risk_multiple(2));
  EXPECT_EQ(compiled->entry_node_id, "entry");
  EXPECT_EQ(compiled->entry_source_id, "oversold");
  EXPECT_EQ(compiled->exit_node_id, "exit");
  EXPECT_EQ(compiled->exit_source_id, "above");
  std::vector<std::string> ids;
  for (const strategy::GraphStep& s : compiled->nodes) ids.push_back(s.id);
  // Both the RSI and the SMA branch lead back to "price", which is still listed once.
  EXPECT_EQ(ids, (std::vector<std::string>{"above", "oversold", "price", "rsi", "sma"}));
  EXPECT_EQ(compiled->source_bindings, (std::vector<std::string>{"price"}));
  // The per-bar lists cover every candle, warmup bars included, so one index means the same bar in
  // each of them.
  EXPECT_EQ(compiled->entry.signals.size(), dataset.candles.size());
  EXPECT_EQ(compiled->open_times.size(), dataset.candles.size());
  EXPECT_EQ(compiled->entry.warmup, 14u);
  // An average of 20 closes has its first value at bar 19, counting from 0. That is later than the
  // entry's 14, so the exit decides.
  EXPECT_EQ(first_tradable_bar(*compiled, dataset.candles.size()), 19u);  // the SMA(20) exit
  // No World data was passed and no node reads any.
  EXPECT_TRUE(compiled->world_data.is_null());
}

TEST_F(CompileBacktest, ExitOnTheEntryConditionAndWorldOnlyGraphs) {
  // The second argument leaves out the strategy's own exit, so the one added next is the only one.
  GraphBuilder same = rsi_sma_strategy({}, false);
  same.node("exit", "strategy.long_exit@1").edge("oversold", "exit", "signal");
  auto compiled = compile(same.graph());
  ASSERT_TRUE(compiled) << compiled.error();
  // Both nodes read "oversold", so the exit must equal the entry's condition in signals and warmup
  // alike.
  EXPECT_EQ(compiled->exit, compiled->entry);

  GraphBuilder world;
  world.node("w", "official.world_series@1", {{"series", "treasury.par.10y"}})
      .node("high", "official.compare_level@1", {{"operator", "gt"}, {"level", 4}})
      .node("entry", "strategy.long_entry@1")
      .edge("w", "high", "series")
      .edge("high", "entry", "signal");
  // The series id must match the node's "series" param. Its one point, 4.5, lies above the level
  // of 4 it is compared with.
  const strategy::WorldInputs inputs{"s", "h", 1, {{"treasury.par.10y", "US Treasury yield, 10 years", "Percent a year, par yield",
                                          false, "Treasury", "Public domain", 1'000'000'000'000, {{0, 4.5}},
                                          std::nullopt}}};
  auto from_world = compile_backtest(world.graph(), dataset, &inputs);
  ASSERT_TRUE(from_world) << from_world.error();
  // No Price Series or Candles node exists to bind, and the compilation succeeds all the same
  // because a World data node is read.
  EXPECT_TRUE(from_world->source_bindings.empty());
  EXPECT_EQ(from_world->world_data["series"].size(), 1u);
}

TEST(FirstTradableBar, LargestWarmupCappedAtTheCandles) {
  // The exit and target stay empty, so only the entry and the stop take part.
  CompiledBacktest compiled;
  compiled.entry.warmup = 20;
  compiled.stop_levels = strategy::CompiledLevels{{}, 50};
  // The stop's 50 is the largest warmup but exceeds the 40 candles, so the cap applies.
  EXPECT_EQ(first_tradable_bar(compiled, 40), 40u);
  EXPECT_EQ(first_tradable_bar(compiled, 100), 50u);
}

}  // namespace
}  // namespace velmar::runs
