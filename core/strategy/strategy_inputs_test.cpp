/*
 * Exercises the three stages that lead from strategy nodes to backtest inputs: finding the node,
 * checking its connections, and reading the connected series. The stages are tested separately,
 * with hand-made nodes, edges and evaluated values, so no graph has to be evaluated. The last test
 * keeps one shared map of values in which the entries are valid or wrong in a chosen way, and asks
 * for them by id.
 */
#include "strategy/strategy_inputs.hpp"

#include <gtest/gtest.h>

namespace velmar::strategy {
namespace {

using composition::Observations;
using composition::Series;
using composition::Unit;
using support::CodedError;
using support::Json;

GraphNode strategy(std::string id, std::string_view kind) { return {std::move(id), std::string(kind), 0, 0, Json::object()}; }
// The id is built before the moves, since braced initializers run left to right.
GraphEdge edge(std::string from, std::string to, std::string port, std::string from_port = "value") {
  return {from + to + port, std::move(from), std::move(from_port), std::move(to), std::move(port)};
}

TEST(StrategyInputs, FindStrategyNode) {
  const std::vector<GraphNode> nodes = {strategy("x1", kLongExitKind), strategy("x2", kLongExitKind)};
  // An absent node is a successful result holding null, which lets the Long exit be optional.
  EXPECT_EQ(find_strategy_node(nodes, kLongEntryKind, "Long entry").value(), nullptr);
  EXPECT_EQ(find_strategy_node(nodes, kLongExitKind, "Long exit").error(),
            CodedError::make("backtest_graph", "A Strategy can have only one Long exit node in this version."));
  // The returned pointer refers into the temporary vector, which lives until the end of this
  // statement; keeping the pointer longer would leave it dangling.
  EXPECT_EQ(find_strategy_node({nodes[0]}, kLongExitKind, "Long exit").value()->id, "x1");
}

TEST(StrategyInputs, NodeInputs) {
  const GraphNode entry = strategy("in", kLongEntryKind);
  const GraphNode exit = strategy("out", kLongExitKind);
  const CodedError occupied = CodedError::make("occupied_input", "Each input accepts exactly one connection.");
  struct Case {
    const GraphNode* node;
    std::vector<GraphEdge> edges;
    CodedError error;
  };
  // Two signals and two stops are refused alike, although one port is required and the other
  // optional. In the third case the stop port is declared but the edge leaves from "out" instead
  // of "value". The exit case shows that stop belongs to the Long entry alone, and the last that a
  // stop cannot stand in for the missing signal.
  const Case cases[] = {
      {&entry, {edge("a", "in", "signal"), edge("b", "in", "signal")}, occupied},
      {&entry, {edge("a", "in", "signal"), edge("s", "in", "stop"), edge("t", "in", "stop")}, occupied},
      {&entry, {edge("a", "in", "signal"), edge("s", "in", "stop", "out")},
       CodedError::make("unknown_port", "The Long entry node accepts connections only on its declared inputs.")},
      {&exit, {edge("a", "out", "signal"), edge("s", "out", "stop")},
       CodedError::make("unknown_port", "The Long exit node accepts connections only on its declared inputs.")},
      {&entry, {edge("s", "in", "stop")}, CodedError::make("backtest_graph", "Connect a condition to the Long entry node.")},
  };
  for (const Case& c : cases) {
    const std::string_view label = c.node == &entry ? "Long entry" : "Long exit";
    EXPECT_EQ(check_strategy_node_inputs(c.edges, *c.node, label).error(), c.error);
  }
  // The edge into zz belongs to another node and must be ignored; if it counted, the entry would
  // have two signals and be refused.
  auto ok = check_strategy_node_inputs({edge("a", "in", "signal"), edge("t", "in", "target"), edge("a", "zz", "signal")},
                                       entry, "Long entry");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->signal, "a");
  EXPECT_EQ(ok->stop, std::nullopt);
  EXPECT_EQ(ok->target, "t");
}

TEST(StrategyInputs, ConditionsAndLevels) {
  const composition::MarketContext market{"BTCUSDT", "X", "USDT", "UTC", "c", "s", 3600};
  const composition::Alignment run(market, {0, 3'600'000, 7'200'000, 10'800'000});
  // Differs from run by one millisecond in the last timestamp, which is enough to be refused:
  // alignments must match exactly, not just in length.
  const composition::Alignment other(market, {0, 3'600'000, 7'200'000, 10'800'001});
  const Series close{Unit::price("USDT"), run, Observations({1, 2, 3, 4}), 0};
  // Covers the outcomes of the conversion: missing gives unknown, 1 gives yes, and both 0.5 and 0
  // give no.
  const Observations condition = Observations::from({std::nullopt, 1.0, 0.5, 0.0});
  const composition::ValueMap values = {
      {"cond", Series{Unit::signal(), run, condition, 1}},
      {"shifted", Series{Unit::signal(), other, condition, 1}},
      {"level", Series{Unit::price("USDT"), run, Observations({1, 1, 1, 1}), 2}},
      {"ratio", Series{Unit::ratio(), run, Observations({1, 1, 1, 1}), 0}},
      {"bars", composition::Candles{Unit::price("USDT"), run, {}, {}, {}, {}, {}, 0}},
  };
  auto compiled = check_strategy_condition_input(values, run, "cond");
  ASSERT_TRUE(compiled);
  EXPECT_EQ(compiled->signals, (std::vector<StrategySignal>{StrategySignal::unknown, StrategySignal::yes,
                                                           StrategySignal::no, StrategySignal::no}));
  EXPECT_EQ(compiled->values, condition);
  EXPECT_EQ(compiled->warmup, 1u);
  EXPECT_EQ(check_strategy_level_input(values, close, "level").value(), (CompiledLevels{Observations({1, 1, 1, 1}), 2}));

  const CodedError condition_timeframe = CodedError::make(
      "timeframe",
      "Long entry and Long exit need a condition on the run timeframe. Bring higher-timeframe results back with Back "
      "to run timeframe before comparing them.");
  EXPECT_EQ(check_strategy_condition_input(values, run, "shifted").error(), condition_timeframe);
  // The level series has the right alignment, so only its price unit can cause this refusal.
  EXPECT_EQ(check_strategy_condition_input(values, run, "level").error(),
            CodedError::make("unit", "Long entry and Long exit accept only condition outputs."));
  EXPECT_EQ(check_strategy_condition_input(values, run, "gone").error(), CodedError::make("missing_output", "gone"));
  // Candles are found in the map but are not a series, hence "shape" and not "missing_output".
  EXPECT_EQ(check_strategy_condition_input(values, run, "bars").error().code, "shape");
  EXPECT_EQ(check_strategy_level_input(values, close, "ratio").error(),
            CodedError::make("unit", "Stop level and target level accept only prices, such as a session low or a "
                                     "close minus an amount."));
  // This series has both a wrong alignment and a signal unit; "timeframe" shows that alignment is
  // checked first.
  EXPECT_EQ(check_strategy_level_input(values, close, "shifted").error().code, "timeframe");
}

}  // namespace
}  // namespace velmar::strategy
