/*
 * Runs validate_connection, sample_bindings and calculate_node_preview on small graphs and
 * compares error codes, messages and sample data. strategy_graph builds a fresh graph for each
 * caller, so a test can add, replace or erase nodes and edges without affecting another. The
 * connection tests then propose one more edge, and the preview tests ask for one node. Connection
 * checks tolerate an input that is still open, as the lone node shows, while a preview of cmp with
 * its open left chain is refused.
 */
#include "editor/connection_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composition/sample.hpp"
#include "editor/calculation_preview.hpp"
#include "editor/sample_bindings.hpp"

namespace velmar::editor {
namespace {

using support::Json;

// Expands a short kind to its full form, so "ema" becomes "official.ema@1". Kinds with another
// prefix, such as strategy.long_entry@1, cannot be made here and are brace-initialized instead.
strategy::GraphNode node(std::string id, std::string kind, Json params = Json::object()) {
  return strategy::GraphNode{std::move(id), "official." + std::move(kind) + "@1", 0, 0, std::move(params)};
}

// The source port is fixed to "value". A case about another source port has to spell out the whole
// edge.
strategy::GraphEdge edge(std::string id, std::string from, std::string to, std::string port) {
  return strategy::GraphEdge{std::move(id), std::move(from), "value", std::move(to), std::move(port)};
}

// price -> fast, slow (EMA) -> cross -> entry; price -> rsi; an unconnected EMA chain a -> b -> c -> cmp.
strategy::GraphDocument strategy_graph() {
  strategy::GraphDocument graph;
  graph.nodes = {node("price", "price_series"),
                 node("fast", "ema", {{"period", 9}}),
                 node("slow", "ema", {{"period", 21}}),
                 node("cross", "cross_above"),
                 node("rsi", "rsi", {{"period", 14}}),
                 node("a", "ema"),
                 node("b", "ema"),
                 node("c", "ema"),
                 node("cmp", "compare", {{"operator", "gt"}}),
                 {"entry", "strategy.long_entry@1", 0, 0, Json::object()}};
  // The position of e5 matters: two tests reach it as index 4 to replace or erase the entry's
  // signal, so new edges belong at the end. Nothing feeds a, which leaves cmp's left side open
  // until a test connects a.
  graph.edges = {edge("e1", "price", "fast", "series"), edge("e2", "price", "slow", "series"),
                 edge("e3", "fast", "cross", "left"),   edge("e4", "slow", "cross", "right"),
                 edge("e5", "cross", "entry", "signal"), edge("e6", "price", "rsi", "series"),
                 edge("e7", "a", "b", "series"),        edge("e8", "b", "c", "series"),
                 edge("e9", "c", "cmp", "left"),        edge("e10", "rsi", "cmp", "right")};
  return graph;
}

// Folds success and failure into one string, so "ok" and the error codes fit the same column of a
// case table.
std::string outcome(const support::Result<void>& result) { return result ? "ok" : result.error().code; }

TEST(ValidateConnection, ChecksTheTargetAndEverythingDownstream) {
  struct Case {
    const char* what;
    strategy::GraphEdge edge;
    std::string expected;
  };
  // The validated edge goes into a copy, so each case starts from the same graph and can use the
  // id "n" again. The taken id e1 sits on an edge that is otherwise acceptable, which leaves the
  // id as the only reason to refuse it. The unit break travels price -> a -> b -> c -> cmp, where
  // a price meets the ratio from rsi. Feeding a from rsi instead puts ratios on both sides and
  // passes.
  const std::vector<Case> cases = {
      {"a level from a price", edge("n", "slow", "entry", "stop"), "ok"},
      {"a taken edge id with right ports", edge("e1", "slow", "entry", "stop"), "duplicate_id"},
      {"a second signal", edge("n", "cross", "entry", "signal"), "occupied_input"},
      {"a price as a target", {"n", "fast", "value", "entry", "target"}, "ok"},
      {"a target node that does not exist", {"n", "fast", "value", "nowhere", "signal"}, "missing_reference"},
      {"a source port other than value", {"n", "slow", "out", "entry", "stop"}, "unknown_port"},
      {"a ratio as a stop", edge("n", "rsi", "entry", "stop"), "unit"},
      {"a unit break three steps down", edge("n", "price", "a", "series"), "unit"},
      {"a ratio chain down to a ratio comparison", edge("n", "rsi", "a", "series"), "ok"},
      {"one input while the other stays open", edge("n", "price", "lone", "left"), "ok"},
  };
  strategy::GraphDocument graph = strategy_graph();
  graph.nodes.push_back(node("lone", "compare", {{"operator", "lt"}}));
  for (const Case& c : cases) EXPECT_EQ(outcome(validate_connection(graph, c.edge)), c.expected) << c.what;
}

TEST(ValidateConnection, ReportsTheDownstreamNodesOwnError) {
  const auto result = validate_connection(strategy_graph(), edge("n", "price", "a", "series"));
  ASSERT_FALSE(result);
  // The new edge ends at a, yet the message has to start with cmp, the node where price and ratio
  // meet.
  EXPECT_TRUE(result.error().message.starts_with("cmp")) << result.error();
}

TEST(ValidateConnection, ANewStopRechecksTheEntrySignal) {
  strategy::GraphDocument graph = strategy_graph();
  // Puts a price where the entry wants a condition. The stop edge added next is fine by itself, so
  // the failure shows that the entry's existing signal is checked again along with it.
  graph.edges[4] = edge("e5", "fast", "entry", "signal");
  const auto result = validate_connection(graph, edge("n", "slow", "entry", "stop"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            "unit: Long entry and Long exit accept only condition outputs, such as Compare or Crosses above.");
}

TEST(ValidateConnection, ExitHasNoStopPort) {
  strategy::GraphDocument graph = strategy_graph();
  graph.nodes.push_back({"exit", "strategy.long_exit@1", 0, 0, Json::object()});
  // The entry takes a stop from this same source, so the refusal comes from the exit's own ports.
  // The signal below shows that the added exit node is otherwise usable.
  EXPECT_EQ(outcome(validate_connection(graph, edge("n", "slow", "exit", "stop"))), "unknown_port");
  EXPECT_EQ(outcome(validate_connection(graph, edge("n", "cross", "exit", "signal"))), "ok");
}

TEST(ValidateConnection, ASignalOnAnotherTimeframeIsRefused) {
  strategy::GraphDocument graph = strategy_graph();
  // Despite its id, weekly converts to 4h. The hourly close goes through it into both sides of up,
  // so up gives a condition, but on 4h instead of the run timeframe.
  graph.nodes.push_back(node("weekly", "to_timeframe", {{"timeframe", "4h"}}));
  graph.nodes.push_back(node("candles", "candles", {{"timeframe", "1h"}}));
  graph.nodes.push_back(node("hl", "candle_field", {{"field", "close"}}));
  graph.nodes.push_back(node("up", "cross_above"));
  graph.edges.push_back(edge("x1", "candles", "hl", "candles"));
  graph.edges.push_back(edge("x2", "hl", "weekly", "series"));
  graph.edges.push_back(edge("x3", "weekly", "up", "left"));
  graph.edges.push_back(edge("x4", "weekly", "up", "right"));
  // Drops e5 to free the entry's signal input. With it in place the input would be occupied, and
  // the timeframe would not be the only reason to refuse the edge.
  graph.edges.erase(graph.edges.begin() + 4);
  const auto result = validate_connection(graph, edge("n", "up", "entry", "signal"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "timeframe") << result.error();
}

TEST(SampleBindings, CandlesSpanThreeDaysOfTheirTimeframe) {
  struct Case {
    Json timeframe;
    std::size_t count;
    std::uint32_t interval;
  };
  // The counts are 259,200 seconds divided by the interval: 3600 gives 72, 86400 gives 3 and 60
  // gives 4320. Both "run" and a missing timeframe end up at 60 seconds; the null case leaves the
  // param out instead of storing a null.
  for (const Case& c : {Case{"1h", 72, 3600}, Case{"1d", 3, 86400}, Case{"run", 4320, 60}, Case{nullptr, 4320, 60}}) {
    strategy::GraphStep step{"k", "official.candles@1", {}, {}};
    if (!c.timeframe.is_null()) step.params["timeframe"] = c.timeframe;
    const auto bound = sample_bindings({step});
    ASSERT_EQ(bound.size(), 1u);
    const composition::Candles* candles = bound.at("k").candles();
    ASSERT_NE(candles, nullptr);
    EXPECT_EQ(candles->alignment.size(), c.count) << c.timeframe;
    EXPECT_EQ(candles->alignment.market().interval_seconds, c.interval);
    EXPECT_EQ(candles->alignment.timestamps()[1] - candles->alignment.timestamps()[0], c.interval * 1000);
    EXPECT_EQ(candles->alignment.timestamps()[0], 1'577'836'800'000);
    EXPECT_EQ(candles->close.at(c.count - 1), 1.0);
  }
}

TEST(SampleBindings, PriceSeriesTakeTheirInstrumentsDailySeries) {
  const std::vector<strategy::GraphStep> steps = {{"beta", "official.price_series@1", {}, {{"instrument", "SAMPLE:BETA"}}},
                                        {"none", "official.price_series@1", {}, {{"instrument", "LIVE:X"}}},
                                        {"ema", "official.ema@1", {}, {}}};
  const auto bound = sample_bindings(steps);
  // Only beta is bound. LIVE:X has no sample series and ema is not a source kind, and both are
  // left out without an error.
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(*bound.at("beta").series(), composition::sample_price_series("SAMPLE:BETA").value());
}

TEST(CalculateNodePreview, AnswersSeriesOnSampleData) {
  const auto series = calculate_node_preview(strategy_graph(), "fast");
  ASSERT_TRUE(series) << series.error();
  EXPECT_EQ(series->alignment.size(), 10u);
  const Json value = series_to_value(*series);
  EXPECT_EQ(value["alignment"]["timestamps"][0], 1'577'836'800'000);
  EXPECT_EQ(value["values"].size(), 10u);
  EXPECT_EQ(value["unit"]["kind"], "price");
}

TEST(CalculateNodePreview, RefusesWhatTheCanvasCannotShow) {
  strategy::GraphDocument graph = strategy_graph();
  graph.nodes.push_back(node("candles", "candles"));
  graph.nodes.push_back(node("hourly", "to_timeframe", {{"timeframe", "1h"}}));
  graph.edges.push_back(edge("x1", "price", "hourly", "series"));
  struct Case {
    const char* node;
    std::string expected;
  };
  // Each refusal has its own cause: candles are not a numeric series, hourly asks for finer bars
  // than the daily sample holds, entry is not a calculation, and nowhere is not in the graph.
  // Comparing display() pins the wording as well as the code.
  const std::vector<Case> cases = {
      {"candles", "shape: A numeric series is required."},
      {"hourly",
       "timeframe_finer: Canvas previews use daily sample data. Run this strategy in Engine on finer data to see this "
       "node."},
      {"entry", "unavailable_node: Market references, prototypes and historical nodes cannot execute."},
      {"nowhere", "missing_reference: nowhere"},
  };
  for (const Case& c : cases) {
    const auto result = calculate_node_preview(graph, c.node);
    ASSERT_FALSE(result) << c.node;
    EXPECT_EQ(result.error().display(), c.expected);
  }
  EXPECT_FALSE(calculate_node_preview(graph, "cmp")) << "strict: cmp's left chain is unconnected";
}

}  // namespace
}  // namespace velmar::editor
