/*
 * Checks how a saved graph becomes a list of steps and how a run's dataset is attached to them.
 * Small helpers build graphs, collect_upstream_steps walks them, and the outcome is compared as an
 * error or as a list of step ids. The binding test skips the walk and hands finished steps to
 * bind_dataset_sources, so a failure there points at binding alone.
 */
#include "strategy/source_binding.hpp"

#include <gtest/gtest.h>

#include "datasets/run_series.hpp"
#include "datasets/test_fixtures.hpp"

namespace velmar::strategy {
namespace {

using support::CodedError;
using support::Json;

GraphNode node(std::string id, std::string kind, Json params = Json::object()) {
  return GraphNode{std::move(id), std::move(kind), 0, 0, std::move(params)};
}
// The id is composed before the strings are moved out, because braced initializers are evaluated
// left to right. edge("p", "s", "series") gets the id p->s.series.
GraphEdge edge(std::string from, std::string to, std::string port, std::string from_port = "value") {
  return GraphEdge{from + "->" + to + "." + port, std::move(from), std::move(from_port), std::move(to), std::move(port)};
}
GraphNode price(std::string id) { return node(std::move(id), "official.price_series@1"); }
GraphNode sma(std::string id) { return node(std::move(id), "official.sma@1", {{"period", 3}}); }

// Success becomes the made-up code "accepted", so accepted and refused graphs go through the same
// comparison.
CodedError collect_error(const GraphDocument& graph, std::string_view id) {
  auto r = collect_upstream_steps(graph, id);
  return r ? CodedError::make("accepted", "") : r.error();
}

std::vector<std::string> ids(const std::vector<GraphStep>& steps) {
  std::vector<std::string> out;
  for (const GraphStep& s : steps) out.push_back(s.id);
  return out;
}

datasets::Dataset dataset(std::uint32_t interval, int rows = 5) {
  datasets::Dataset d;
  d.manifest.spec = datasets::testing::hourly_spec();
  d.manifest.spec.interval_seconds = interval;
  // Timestamps are in milliseconds and start at 0: with an interval of 3600 the second candle is
  // stamped 3,600,000.
  for (int i = 0; i < rows; ++i)
    d.candles.push_back({std::int64_t{i} * interval * 1000, 1.0 + i, 2.0 + i, 0.5, 1.5 + i, 10});
  return d;
}

TEST(CollectUpstreamSteps, GraphLimits) {
  // Node p counts towards the total, hence the loop from 1: sized(3, 0) holds p, n1 and n2. The
  // edges are identical copies into one input of n2.
  auto sized = [](std::size_t nodes, std::size_t edges, std::uint32_t version = 1) {
    GraphDocument g{version, {price("p")}, {}, {}};
    for (std::size_t i = 1; i < nodes; ++i) g.nodes.push_back(sma("n" + std::to_string(i)));
    for (std::size_t i = 0; i < edges; ++i) g.edges.push_back(edge("n1", "n2", "series"));
    return g;
  };
  const CodedError graph = CodedError::make("graph", "Unsupported format or graph size.");
  EXPECT_EQ(collect_error(sized(1, 0, 2), "p"), graph);
  EXPECT_EQ(collect_error(sized(2'001, 0), "p"), graph);
  EXPECT_EQ(collect_error(sized(3, 8'001), "p"), graph);
  // Both limits are inclusive; one node or edge more is refused above. The repeated edges into n2
  // raise no "occupied_input" because n2 is not upstream of p.
  EXPECT_EQ(collect_error(sized(2'000, 8'000), "p").code, "accepted");
}

TEST(CollectUpstreamSteps, Refusals) {
  struct Case {
    GraphDocument graph;
    std::string_view from;
    CodedError error;
  };
  const CodedError unavailable =
      CodedError::make("unavailable_node", "Market references, prototypes and historical nodes cannot execute.");
  const CodedError unknown_port = CodedError::make("unknown_port", "Connections must use declared official ports.");
  // Duplicate ids are refused even when the pair, here x, is not upstream of the start node. A
  // missing reference carries the absent id as its message, whether that is the start node or an
  // edge's source. The math.add case shows that a node feeding the start must be executable too,
  // not just the start itself.
  const Case cases[] = {
      {{1, {price("p"), sma("s"), price("x"), price("x")}, {edge("p", "s", "series")}, {}}, "s",
       CodedError::make("duplicate_id", "Strategy node identifiers must be unique.")},
      {{1, {price("p")}, {}, {}}, "gone", CodedError::make("missing_reference", "gone")},
      {{1, {sma("s")}, {edge("deleted", "s", "series")}, {}}, "s", CodedError::make("missing_reference", "deleted")},
      {{1, {node("m", "market.symbol_reference@1")}, {}, {}}, "m", unavailable},
      {{1, {node("m", "prototype.basic@1")}, {}, {}}, "m", unavailable},
      {{1, {node("m", "strategy.long_entry@1")}, {}, {}}, "m", unavailable},
      {{1, {sma("s"), node("m", "math.add@1")}, {edge("m", "s", "series")}, {}}, "s", unavailable},
      {{1, {node("o", "official.nope@1")}, {}, {}}, "o",
       CodedError::make("unknown_definition", "Unknown pinned definition: official.nope@1")},
      {{1, {price("p"), sma("s")}, {edge("p", "s", "series", "output")}, {}}, "s", unknown_port},
      {{1, {price("p"), sma("s")}, {edge("p", "s", "source")}, {}}, "s", unknown_port},
      {{1, {price("p"), price("q")}, {edge("p", "q", "series")}, {}}, "q", unknown_port},
      {{1, {price("p"), price("q"), sma("s")}, {edge("p", "s", "series"), edge("q", "s", "series")}, {}}, "s",
       CodedError::make("occupied_input", "Each input accepts exactly one connection.")},
  };
  for (const Case& c : cases) EXPECT_EQ(collect_error(c.graph, c.from), c.error) << c.graph.serialize();
}

TEST(CollectUpstreamSteps, WalkListsEachNodeOnceWithoutAppearance) {
  // A diamond p -> a, p -> b, (a, b) -> c; x is not upstream of c; d feeds nothing walked.
  GraphDocument graph{1,
                      {price("p"), sma("a"), sma("b"),
                       node("c", "official.compare@1", {{"operator", "gt"}, {"__appearance", {{"tag", "t"}}}}),
                       node("x", "official.nope@1")},
                      {edge("p", "a", "series"), edge("p", "b", "series"), edge("a", "c", "left"),
                       edge("b", "c", "right"), edge("x", "x", "anything")},
                      {}};
  // x has an unknown kind and a made-up port, so success here proves that nodes outside the walk
  // are not held to those checks.
  auto steps = collect_upstream_steps(graph, "c");
  ASSERT_TRUE(steps) << steps.error();
  // p feeds both a and b yet appears once. The order matches a depth-first walk that takes the
  // latest connection first: c, then b and its source p, then a.
  EXPECT_EQ(ids(*steps), (std::vector<std::string>{"c", "b", "p", "a"}));
  // The "__appearance" entry must not reach the step; only the operator does.
  EXPECT_EQ(steps->front().params, (composition::ParamValues{{"operator", "gt"}}));
  EXPECT_EQ(steps->front().inputs, (std::map<std::string, std::string, std::less<>>{{"left", "a"}, {"right", "b"}}));

  // A cycle ends the walk; resolve_graph reports it later.
  GraphDocument cycle{1, {sma("a"), sma("b")}, {edge("a", "b", "series"), edge("b", "a", "series")}, {}};
  // a is already listed when b leads back to it, so the walk stops after two steps instead of
  // looping.
  EXPECT_EQ(ids(collect_upstream_steps(cycle, "a").value()), (std::vector<std::string>{"a", "b"}));
}

TEST(BindDatasetSources, FixedTimeframes) {
  auto step = [](std::string kind, Json timeframe) {
    composition::ParamValues params{{"instrument", "SAMPLE:ALPHA"}};
    // A null timeframe leaves the parameter out, a separate case from one set to "run".
    if (!timeframe.is_null()) params.emplace("timeframe", std::move(timeframe));
    return GraphStep{"src", std::move(kind), {}, std::move(params)};
  };
  const std::string ps(kPriceSeriesKind), candles(kCandlesKind);
  struct Case {
    GraphStep step;
    std::uint32_t interval;
    std::optional<std::string> error;
  };
  // A timeframe of "1h" binds on 3600-second data and is refused on 86,400. The value "run", the
  // non-string 5 and an absent timeframe impose no restriction, so those steps bind at the
  // interval given.
  const Case cases[] = {
      {step(ps, "1h"), 3600, std::nullopt},
      {step(ps, "1h"), 86'400, "This strategy's Price Series is fixed to 1h. Run it on 1h data, not 1d."},
      {step(candles, "4h"), 3600, "This strategy's Candles is fixed to 4h. Run it on 4h data, not 1h."},
      {step(ps, "2h"), 7200, "This strategy's Price Series is fixed to 2h. Run it on 2h data, not 2h."},
      {step(candles, "run"), 60, std::nullopt},
      {step(candles, 5), 86'400, std::nullopt},
      {step(candles, nullptr), 300, std::nullopt},
  };
  for (const Case& c : cases) {
    const datasets::Dataset d = dataset(c.interval);
    // The extra sma step must produce neither a binding nor an error, which the size check of 1
    // confirms below.
    auto bound = bind_dataset_sources({c.step, GraphStep{"other", "official.sma@1", {}, {}}}, d);
    if (c.error) {
      ASSERT_FALSE(bound);
      EXPECT_EQ(bound.error(), CodedError::make("timeframe", *c.error));
      continue;
    }
    ASSERT_TRUE(bound) << bound.error();
    ASSERT_EQ(bound->size(), 1u);
    // Bound to the run's data, never to the sample instrument.
    const composition::NodeValue& value = bound->at("src");
    if (c.step.kind == ps)
      EXPECT_EQ(*value.series(), datasets::dataset_close_series(d));
    else
      EXPECT_EQ(*value.candles(), datasets::dataset_candle_series(d));
  }
}

}  // namespace
}  // namespace velmar::strategy
