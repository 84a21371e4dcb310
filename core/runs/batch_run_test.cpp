/*
 * Runs batch calculations over small generated datasets and checks which nodes are reported, which
 * are ignored and which graphs are refused. Most tests share one dataset of ten daily candles
 * whose closes rise by one from 100, so expected values can be worked out by hand. The limit test
 * builds a far larger dataset, and the last test supplies its own registry to reach a case the
 * official definitions do not offer.
 */
#include "runs/batch_run.hpp"

#include <gtest/gtest.h>

#include "composition/official_definitions.hpp"
#include "runs/testing/runs_fixture.hpp"

namespace velmar::runs {
namespace {

using support::CodedError;
using support::Json;
using testing::edge;
using testing::node;

// Built on first use and shared by reference between tests, so it has to stay constant.
const datasets::Dataset& ten_days() {
  static const datasets::Dataset d = testing::make_dataset(10);
  return d;
}

// Turns success into the code "accepted", so a graph that should be refused but runs shows up as a
// plain mismatch.
CodedError run_error(const strategy::GraphDocument& graph, const datasets::Dataset& dataset = ten_days()) {
  auto r = csv_batch_run(graph, dataset, nullptr);
  return r ? CodedError::make("accepted", "") : r.error();
}

Json ids_of(const Json& list, const char* key) {
  Json out = Json::array();
  for (const Json& item : list) out.push_back(item[key]);
  return out;
}

TEST(BatchRun, PriceSeriesAloneReportsTheCloses) {
  const strategy::GraphDocument graph{1, {node("p", "official.price_series@1")}, {}, {}};
  auto report = csv_batch_run(graph, ten_days(), nullptr);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ((*report)["executionMode"], "batch_csv_close_v1");
  EXPECT_EQ((*report)["formatVersion"], 1);
  EXPECT_EQ((*report)["sourceBindings"], Json::array({"p"}));
  EXPECT_EQ((*report)["ignoredNodes"], Json::array());
  EXPECT_EQ((*report)["worldData"], nullptr);
  EXPECT_EQ((*report)["graphSnapshot"], graph.to_value());
  EXPECT_EQ((*report)["timestamps"].size(), 10u);
  // Timestamps are candle times in milliseconds, one day apart.
  EXPECT_EQ((*report)["timestamps"][1], testing::kMarch1 + testing::kDayMillis);
  EXPECT_EQ((*report)["alignment"]["intervalSeconds"], 86'400);
  EXPECT_EQ((*report)["dataset"]["rows"], 10);
  ASSERT_EQ((*report)["outputs"].size(), 1u);
  const Json& out = (*report)["outputs"][0];
  EXPECT_EQ(out["nodeId"], "p");
  EXPECT_EQ(out["kind"], "official.price_series@1");
  EXPECT_EQ(out["warmup"], 0);
  // Closes start at 100 and rise by one, so index 3 holds 103. A price series needs no earlier
  // candles, hence the warmup of 0.
  EXPECT_EQ(out["values"][3], 103.0);
  EXPECT_EQ(out["unit"], Json({{"currency", "USDT"}, {"kind", "price"}}));
}

TEST(BatchRun, WhatIsReportedAndWhatIsIgnored) {
  // Mixes each outcome: c is official but yields candles, not a series; m is not official; x is
  // official by name but unknown to the registry; e is a strategy node and belongs in neither
  // list.
  const strategy::GraphDocument graph{1,
                            {node("c", "official.candles@1"), node("f", "official.candle_field@1"),
                             node("p", "official.price_series@1"), node("s", "official.sma@1", {{"period", 3}}),
                             node("r", "official.rising@1", {{"period", 1}}), node("e", "strategy.long_entry@1"),
                             node("m", "market.symbol_reference@1"), node("x", "official.unheard_of@1")},
                            {edge("c", "f", "candles"), edge("p", "s", "series"), edge("s", "r", "series"),
                             edge("r", "e", "signal")},
                            {}};
  auto report = csv_batch_run(graph, ten_days(), nullptr);
  ASSERT_TRUE(report) << report.error();
  // Outputs keep document order, not id order: s comes before r.
  EXPECT_EQ(ids_of((*report)["outputs"], "nodeId"), Json::array({"f", "p", "s", "r"}));
  EXPECT_EQ(ids_of((*report)["ignoredNodes"], "id"), Json::array({"c", "m", "x"}));
  EXPECT_EQ((*report)["sourceBindings"], Json::array({"c", "p"}));
  // A period of 3 needs two earlier values, so indexes 0 and 1 are null and index 2 is (100 + 101
  // + 102) / 3 = 101.
  EXPECT_EQ((*report)["outputs"][2]["warmup"], 2);
  EXPECT_EQ((*report)["outputs"][2]["values"][1], nullptr);
  EXPECT_EQ((*report)["outputs"][2]["values"][2], 101.0);
  EXPECT_EQ((*report)["outputs"][3]["unit"], Json({{"kind", "signal"}}));
  // p feeds s and r: every kind once, ascending, with the kinds inside the composite SMA.
  EXPECT_EQ(ids_of((*report)["definitions"], "kind"),
            Json::array({"math.window@1", "math.window_mean@1", "official.candle_field@1", "official.candles@1", "official.price_series@1",
                         "official.rising@1", "official.sma@1"}));
}

TEST(BatchRun, Refusals) {
  // The candles node is official, but its output is no series, so the graph counts as having
  // nothing to report.
  strategy::GraphDocument candles_only{1, {node("c", "official.candles@1"), node("e", "strategy.long_entry@1")}, {}, {}};
  EXPECT_EQ(run_error(candles_only),
            CodedError::make("run_empty", "Add and connect official calculation nodes before running a CSV dataset."));
  EXPECT_EQ(run_error(strategy::GraphDocument{}).code, "run_empty");

  // The unconnected average does count as an output and passes the size check; it is refused
  // because nothing supplies it with data.
  strategy::GraphDocument unbound{1, {node("s", "official.sma@1")}, {}, {}};
  EXPECT_EQ(run_error(unbound).code, "source_binding");

  // There is no price source here either, yet the error must name the unavailable upstream node as
  // the cause.
  strategy::GraphDocument reference_upstream{1, {node("m", "market.symbol_reference@1"), node("s", "official.sma@1")},
                                   {edge("m", "s", "series")}, {}};
  EXPECT_EQ(run_error(reference_upstream).code, "unavailable_node");
}

TEST(BatchRun, CellLimit) {
  // Ten nodes over 100,000 candles make exactly 1,000,000 cells, which is still allowed; the
  // eleventh node makes 1,100,000.
  const datasets::Dataset big = testing::make_dataset(100'000, 0, 60);
  strategy::GraphDocument graph{1, {}, {}, {}};
  for (int i = 0; i < 10; ++i) graph.nodes.push_back(node("p" + std::to_string(i), "official.price_series@1"));
  auto ten = csv_batch_run(graph, big, nullptr);
  ASSERT_TRUE(ten) << ten.error();
  // Checks that the last output is complete, since a run at the limit must not be shortened.
  EXPECT_EQ((*ten)["outputs"][9]["values"].size(), 100'000u);
  graph.nodes.push_back(node("p10", "official.price_series@1"));
  EXPECT_EQ(run_error(graph, big),
            CodedError::make("run_size", "This run exceeds 1,000,000 output cells. Use fewer nodes or a smaller "
                                         "dataset. No data was truncated."));
}

TEST(BatchRun, WindowOutputIsIgnoredNotFailed) {
  std::vector<composition::Definition> definitions = composition::official_definitions();
  // Takes a copy before the list grows, because push_back may move the elements. The lookup is
  // dereferenced unchecked and relies on the official definitions containing this kind.
  composition::Definition window = *std::find_if(definitions.begin(), definitions.end(),
                                                 [](const auto& d) { return d.kind == "math.window@1"; });
  // The new name passes the "official." prefix test, so only the windows output shape can keep the
  // node out of the outputs.
  window.kind = "official.window@1";
  definitions.push_back(window);
  auto registry = composition::index_definitions(std::move(definitions));
  ASSERT_TRUE(registry) << registry.error();
  const strategy::GraphDocument graph{1, {node("p", "official.price_series@1"), node("w", "official.window@1")},
                            {edge("p", "w", "series")}, {}};
  // Uses the overload that takes a registry, as the added kind exists only in this one.
  auto report = csv_batch_run(*registry, graph, ten_days(), nullptr);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(ids_of((*report)["outputs"], "nodeId"), Json::array({"p"}));
  EXPECT_EQ((*report)["ignoredNodes"], Json::array({Json{{"id", "w"}, {"kind", "official.window@1"}}}));
}

}  // namespace
}  // namespace velmar::runs
