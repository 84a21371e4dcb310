/*
 * Exercises graph resolution through small graphs built from the official registry, comparing
 * plans field by field and errors by code and full message. Many cases hold more than one fault or
 * several sources on purpose, so that they also fix which check runs first. The fixture's helpers
 * run the same graph strictly or leniently, with or without bound data; unbound price nodes fall
 * back on sample instruments, and bound ones usually lie on the fixture's shared axis.
 */
#include "composition/graph_resolution.hpp"

#include <gtest/gtest.h>

#include "composition/sample.hpp"
#include "composition/testing/graph_fixture.hpp"

namespace velmar::composition {
namespace {

using testing::test_axis;
using testing::test_market;

NodeInstance node(std::string id, std::string kind, std::map<std::string, std::string, std::less<>> inputs = {},
                  ParamValues params = {}) {
  return NodeInstance{std::move(id), std::move(kind), std::move(inputs), std::move(params)};
}

NodeInstance price(std::string id, std::string instrument = "SAMPLE:ALPHA") {
  return node(std::move(id), "official.price_series@1", {}, {{"instrument", instrument}});
}

std::vector<std::string> ids_of(const ExecutionPlan& plan) {
  std::vector<std::string> out;
  for (const auto& instance : plan.instances) out.push_back(instance.id);
  return out;
}

// A measure series known only at its last timestamp, with everything before it counted as warmup.
// The alignment must not be empty, since size() - 1 is used as an index.
Series world_values(const Alignment& alignment) {
  Observations values = Observations::unknown(alignment.size());
  values.set(alignment.size() - 1, 4.2);
  return Series{Unit::measure("Percent a year, par yield"), alignment, std::move(values), alignment.size() - 1};
}

class GraphResolution : public ::testing::Test {
 protected:
  Registry registry = testing::official_registry();
  // Series and candles built on this one axis share its buffer, which lets tests tell the same
  // alignment from a merely equal one.
  Alignment hourly = test_axis(48);

  Result<ExecutionPlan> strict(const std::vector<NodeInstance>& instances, const BoundValues& bound = {}) {
    return resolve_graph(registry, instances, true, bound);
  }
  Result<ExecutionPlan> lenient(const std::vector<NodeInstance>& instances, const BoundValues& bound = {}) {
    return resolve_graph(registry, instances, false, bound);
  }
};

TEST_F(GraphResolution, EmptyGraph) {
  // An empty graph is a valid strict plan: there is nothing to order and no price source to take
  // an alignment from.
  ExecutionPlan plan = resolve_graph_unbound(registry, {}, true).value();
  EXPECT_TRUE(plan.instances.empty());
  EXPECT_FALSE(plan.run_alignment);
  EXPECT_TRUE(plan.signatures.empty());
  EXPECT_TRUE(plan.bound.empty());
  EXPECT_TRUE(plan.world_series.empty());
  // The plan carries its own registry, filled even when no instance uses it.
  EXPECT_EQ(plan.definitions.definitions().size(), registry.definitions().size());
  WorldSeriesInput input{{{0, 4.2}}, 86'400'000};
  // with_world_series can be called only on an rvalue, so the plan is moved in and must not be
  // read afterwards.
  ExecutionPlan with_world = std::move(plan).with_world_series({{"treasury.par.10y", input}});
  EXPECT_EQ(with_world.world_series, (WorldSeriesInputs{{"treasury.par.10y", input}}));
}

TEST_F(GraphResolution, OrdersBySmallestReadyId) {
  // With no edges all three are ready at once, so the ids alone decide and the given order b, a, c
  // has no effect.
  EXPECT_EQ(ids_of(strict({price("b"), price("a"), price("c")}).value()), (std::vector<std::string>{"a", "b", "c"}));
  NodeInstance a = node("a", "official.absolute@1", {{"series", "c"}});
  ExecutionPlan plan = strict({price("b"), a, price("c")}).value();
  // At the start b and c are ready while a waits for c, so a comes last although its id is the
  // smallest.
  EXPECT_EQ(ids_of(plan), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(plan.instances[2], a);
  // Params stay as given: the default timeframe is not filled in.
  EXPECT_EQ(plan.instances[0].params, (ParamValues{{"instrument", "SAMPLE:ALPHA"}}));
  // All price nodes here use one instrument, so their alignments are equal and count as a single
  // one.
  Alignment alpha = sample_price_series("SAMPLE:ALPHA").value().alignment;
  EXPECT_EQ(plan.run_alignment, alpha);
  EXPECT_EQ(plan.signatures.size(), 3u);
  EXPECT_EQ(plan.signatures.at("a"), (ValueSignature{Unit::price("USD"), alpha, Shape::series}));
}

TEST_F(GraphResolution, StructuralRefusals) {
  struct Case {
    const char* name;
    std::vector<NodeInstance> instances;
    CodedError error;
  };
  // The first case has both a repeated id and an edge from a node that does not exist, and expects
  // the duplicate to be reported. The unknown_port cases pass the ordering step, because edges
  // connect instances and ignore port names; the ports are checked only when the instance is
  // resolved.
  std::vector<Case> cases = {
      {"duplicate before connections",
       {price("p"), price("p"), node("abs", "official.absolute@1", {{"series", "ghost"}})},
       CodedError::make("duplicate_id", "Identifiers must be unique.")},
      {"dangling edge",
       {price("p"), node("abs", "official.absolute@1", {{"series", "ghost"}})},
       CodedError::make("missing_reference", "Missing endpoint: ghost -> abs")},
      {"self loop",
       {node("abs", "official.absolute@1", {{"series", "abs"}})},
       CodedError::make("cycle", "Dataflow and definition references must be acyclic.")},
      {"two nodes feeding each other",
       {node("x", "official.absolute@1", {{"series", "y"}}), node("y", "official.absolute@1", {{"series", "x"}})},
       CodedError::make("cycle", "Dataflow and definition references must be acyclic.")},
      {"input on a kind without inputs",
       {price("p"), node("q", "official.price_series@1", {{"series", "p"}})},
       CodedError::make("unknown_port", "q")},
      {"undeclared port",
       {price("p"), node("abs", "official.absolute@1", {{"left", "p"}})},
       CodedError::make("unknown_port", "abs")},
      {"unknown kind",
       {node("k", "official.nothing@1")},
       CodedError::make("unknown_definition", "Unknown pinned definition: official.nothing@1")},
  };
  for (const Case& c : cases) EXPECT_EQ(strict(c.instances).error(), c.error) << c.name;
}

TEST_F(GraphResolution, ClashesCarryInstanceAndKind) {
  const std::string alignment =
      "Symbol, venue, currency, timezone, calendar, session, interval and timestamps must match exactly. No implicit "
      "alignment is allowed.";
  // Errors from inferring an output carry two prefixes, the instance id and then the kind. Each
  // price is valid by itself; the clash appears only where diff brings two instruments together.
  EXPECT_EQ(
      strict({price("a"), price("b", "SAMPLE:BETA"), node("diff", "math.subtract@1", {{"left", "a"}, {"right", "b"}})})
          .error(),
      CodedError::make("time_alignment", "diff: math.subtract@1: " + alignment));
  // One source feeds both ports, which ordering accepts, so the failure comes from the units.
  EXPECT_EQ(strict({price("a"), node("prod", "official.multiply@1", {{"left", "a"}, {"right", "a"}})}).error(),
            CodedError::make("unit",
                             "prod: official.multiply@1: A price times a price has no unit VELMAR can work with. "
                             "Multiply a price by a ratio, a plain number or a volume."));
  MarketContext euro = test_market();
  euro.currency = "EUR";
  Series eur{Unit::price("EUR"), Alignment(euro, {0, 3'600'000}), Observations({1, 2}), 0};
  Series usd{Unit::price("USD"), Alignment(test_market(), {0, 3'600'000}), Observations({1, 2}), 0};
  // rsi is listed before its source sum, yet the error names sum, because evaluation order
  // resolves sources first. That e and u lie on different markets only leaves the run without an
  // alignment; it is no error in itself.
  EXPECT_EQ(strict({price("e"), price("u"), node("rsi", "official.rsi@1", {{"series", "sum"}}),
                    node("sum", "official.add@1", {{"left", "u"}, {"right", "e"}})},
                   {{"e", eur}, {"u", usd}})
                .error(),
            CodedError::make("unit", "sum: official.add@1: Numeric units or currencies do not unify."));
  // A parameter error comes from the check before inference, so it carries the instance id but no
  // kind. Period 0 lies just below the minimum of 1.
  EXPECT_EQ(strict({price("p"), node("rsi", "official.rsi@1", {{"series", "p"}}, {{"period", 0}})}).error(),
            CodedError::make("parameter", "rsi: period must be between 1 and 100000, step 1."));
}

// Both nodes are invalid, so the error returned shows which check ran first.
TEST_F(GraphResolution, PriceSourceParamsFailBeforeAnyResolution) {
  // "a_rsi" comes first in evaluation order, but the price source is checked while the run alignment is found.
  auto result = strict({node("a_rsi", "official.rsi@1", {}, {{"period", 0}}), price("p", "SAMPLE:GAMMA")});
  EXPECT_EQ(result.error(), CodedError::make("parameter", "p: Unsupported instrument: SAMPLE:GAMMA"));
}

// Tries both sides of the limit: 2,000 instances resolve and the 2,001st is refused.
TEST_F(GraphResolution, InstanceLimit) {
  std::vector<NodeInstance> many;
  for (int i = 0; i < 2'000; ++i) many.push_back(price("p" + std::to_string(i)));
  EXPECT_EQ(strict(many).value().instances.size(), 2'000u);
  many.push_back(price("extra"));
  EXPECT_EQ(strict(many).error(), CodedError::make("size_limit", "A calculation plan is limited to 2,000 instances."));
  // The graph is still one over the limit, so getting the binding error shows that bindings are
  // checked before the size.
  EXPECT_EQ(strict(many, {{"ghost", testing::closes_on(hourly)}}).error(),
            CodedError::make("source_binding", "A bound source is not in the execution plan."));
}

TEST_F(GraphResolution, StrictRefusesHalfConnectedNodesLenientKeepsThem) {
  std::vector<NodeInstance> graph = {price("p"), node("diff", "math.subtract@1", {{"left", "p"}}),
                                     node("abs", "official.absolute@1", {{"series", "diff"}}),
                                     node("sma", "official.sma@1", {{"series", "p"}})};
  // diff has one of its two inputs. Strict resolution stops there, before abs, which depends on
  // it, is looked at.
  EXPECT_EQ(strict(graph).error(),
            CodedError::make("missing_input", "diff needs all required inputs before calculation."));
  ExecutionPlan plan = lenient(graph).value();
  // Only p is ready at first; it frees diff and sma, and diff has the smaller id. diff then frees
  // abs, which also sorts before sma.
  EXPECT_EQ(ids_of(plan), (std::vector<std::string>{"p", "diff", "abs", "sma"}));
  // diff lacks an input and abs lacks a signature for its source, so only p and sma have one.
  // Being unresolved spreads downstream but does not touch sma.
  EXPECT_EQ(plan.signatures.size(), 2u);
  EXPECT_TRUE(plan.signatures.contains("p"));
  EXPECT_TRUE(plan.signatures.contains("sma"));
}

TEST_F(GraphResolution, BoundSourcesAndTheRunAlignment) {
  Series closes = testing::closes_on(hourly);
  Candles candles = testing::flat_candles_on(hourly);
  std::vector<NodeInstance> graph = {price("p"), node("c", "official.candles@1"),
                                     node("close", "official.candle_field@1", {{"candles", "c"}}, {{"field", "close"}}),
                                     node("diff", "math.subtract@1", {{"left", "p"}, {"right", "close"}})};
  ExecutionPlan plan = strict(graph, {{"c", candles}, {"p", closes}}).value();
  // Both bound values lie on the same axis, so two price sources still give one run alignment, and
  // the plan shares that buffer instead of rebuilding the timestamps.
  EXPECT_TRUE(plan.run_alignment->same_buffer(hourly));
  EXPECT_EQ(plan.signatures.at("c"), NodeValue(candles).signature());
  // The difference of two prices in one currency is again a price series on the same axis, so its
  // signature equals that of the bound closes.
  EXPECT_EQ(plan.signatures.at("diff"), NodeValue(closes).signature());
  EXPECT_EQ(plan.bound.at("p"), NodeValue(closes));
  // Left unbound, the price source falls back on its sample instrument: two markets, no run alignment.
  graph.pop_back();
  // Without diff nothing combines the two markets, so the graph still resolves and only the run
  // alignment is missing.
  EXPECT_FALSE(strict(graph, {{"c", candles}}).value().run_alignment);
}

TEST_F(GraphResolution, BindingRefusals) {
  const std::string only_sources = "Only declared price-source instances may receive imported run data.";
  const std::string complete = "A bound price source requires complete, finite price observations with no warmup.";
  Series closes = testing::closes_on(hourly);
  Series leading_unknown = closes;
  // The warmup stays 0 here, so this isolates an unknown first value from the declared warmup
  // tested next.
  leading_unknown.values.set_unknown(0);
  Series warm = closes;
  warm.warmup = 1;
  Series gap = closes;
  gap.values.set_unknown(10);
  Series empty{Unit::price("USD"), Alignment(test_market(), {}), Observations(), 0};
  Series ratio = closes;
  ratio.unit = Unit::ratio();
  Series not_finite = closes;
  // The observation is still marked known, so the completeness test would not notice it; the
  // value's own check has to.
  not_finite.values.set(3, std::numeric_limits<double>::infinity());
  Series priced_world = closes;
  struct Case {
    const char* name;
    std::string target;
    NodeValue value;
    CodedError error;
  };
  // The cases follow the order of the checks in check_binding: plan membership, kind, accepted
  // sort of value, the value itself, the output port and last completeness. The ratio series, for
  // example, has no gaps and fails on its unit.
  std::vector<Case> cases = {
      {"not in the plan", "ghost", closes,
       CodedError::make("source_binding", "A bound source is not in the execution plan.")},
      {"unknown kind", "k", closes, CodedError::make("unknown_definition", "Unknown pinned definition: test.none@1")},
      {"composite kind", "sma", closes, CodedError::make("source_binding", only_sources)},
      {"windows", "p", Windows{closes, 2}, CodedError::make("source_binding", only_sources)},
      {"candles on a price series", "p", testing::flat_candles_on(hourly),
       CodedError::make("source_binding", only_sources)},
      {"series on a candle source", "c", closes, CodedError::make("source_binding", only_sources)},
      {"world series without a measure", "w", priced_world, CodedError::make("source_binding", only_sources)},
      {"world series with a connected input", "wc", world_values(hourly),
       CodedError::make("source_binding", only_sources)},
      {"value check first", "p", not_finite,
       CodedError::make("non_finite", "NaN and infinity are not valid observations.")},
      {"output port", "p", ratio, CodedError::make("unit", "A price unit is required.")},
      {"leading unknown", "p", leading_unknown, CodedError::make("source_binding", complete)},
      {"warmup", "p", warm, CodedError::make("source_binding", complete)},
      {"gap", "p", gap, CodedError::make("source_binding", complete)},
      {"no value", "p", empty, CodedError::make("source_binding", complete)},
  };
  // One graph serves all the cases. It contains an unknown kind, k, but bindings are checked
  // before any instance is resolved, so k matters only to the case that binds data to it.
  std::vector<NodeInstance> graph = {price("p"),
                                     node("c", "official.candles@1"),
                                     node("k", "test.none@1"),
                                     node("sma", "official.sma@1", {{"series", "p"}}),
                                     node("w", "official.world_series@1"),
                                     node("wc", "official.world_series@1", {{"series", "p"}})};
  for (const Case& c : cases) {
    EXPECT_EQ(lenient(graph, {{c.target, c.value}}).error(), c.error) << c.name;
  }
}

TEST_F(GraphResolution, WorldSeriesNodes) {
  std::vector<NodeInstance> graph = {price("p"), node("w", "official.world_series@1")};
  // The kind declares an input and w has none connected, so it counts as incomplete. Strict
  // resolution gives it its own message in place of the general one about missing inputs.
  EXPECT_EQ(strict(graph).error(),
            CodedError::make("world_data",
                             "w: A World data series with no connected series takes the candles of an Engine run, so "
                             "it has values only there."));
  // Leniently the same node just stays without a signature.
  EXPECT_FALSE(lenient(graph).value().signatures.contains("w"));
  // A placed series is bound as it is: its warmup and unknowns are the placement's.
  ExecutionPlan plan = strict(graph, {{"p", testing::closes_on(hourly)}, {"w", world_values(hourly)}}).value();
  // The completeness rule for price sources does not apply here: nearly all of these values are
  // unknown and the warmup is not 0, yet the binding is accepted.
  EXPECT_EQ(plan.signatures.at("w"), NodeValue(world_values(hourly)).signature());
  // Connected, it takes the candles of its input and the unit of the chosen series.
  NodeInstance connected =
      node("w", "official.world_series@1", {{"series", "p"}}, {{"series", "eia.EMM_EPMR_PTE_NUS_DPG"}});
  // With its input connected the node needs no bound data and goes through ordinary inference,
  // even in a strict plan.
  EXPECT_EQ(strict({price("p"), connected}).value().signatures.at("w"),
            (ValueSignature{Unit::measure("US dollars per gallon"),
                            sample_price_series("SAMPLE:ALPHA").value().alignment, Shape::series}));
}

TEST_F(GraphResolution, BackToRunTimeframe) {
  std::vector<NodeInstance> graph = {price("p"), node("daily", "official.to_timeframe@1", {{"series", "p"}}),
                                     node("back", "official.back_to_run_timeframe@1", {{"series", "daily"}})};
  ExecutionPlan plan = strict(graph, {{"p", testing::closes_on(hourly)}}).value();
  // No timeframe is given, so this is the default one: 86,400 seconds, a day.
  EXPECT_EQ(plan.signatures.at("daily").alignment.market().interval_seconds, 86'400u);
  const ValueSignature& back = plan.signatures.at("back");
  // back gets the run's own alignment, the very buffer p was bound on, while keeping the price
  // unit that came through daily.
  EXPECT_TRUE(back.alignment.same_buffer(hourly));
  EXPECT_EQ(back.unit, Unit::price("USD"));

  // q is not connected to anything, but as a second price source on another market it leaves the
  // run without a single alignment, and back has nothing to return to.
  graph.push_back(price("q", "SAMPLE:BETA"));
  EXPECT_EQ(strict(graph, {{"p", testing::closes_on(hourly)}}).error(),
            CodedError::make("timeframe",
                             "back: Back to run timeframe needs one Price Series or Candles market in the strategy."));
  // A series on the run's own timeframe comes back as it is.
  EXPECT_EQ(strict({price("p"), node("back", "official.back_to_run_timeframe@1", {{"series", "p"}})})
                .value()
                .signatures.size(),
            2u);
}

}  // namespace
}  // namespace velmar::composition
