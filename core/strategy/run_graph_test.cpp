/*
 * Evaluates small graphs over six daily candles and checks the values, the kept nodes, the refusal
 * of unbound sources and the World data path. Steps are listed with dependents before their
 * inputs, so the tests also show that the caller need not sort them.
 */
#include "strategy/run_graph.hpp"

#include <gtest/gtest.h>

#include "composition/official_definitions.hpp"
#include "datasets/run_series.hpp"
#include "datasets/test_fixtures.hpp"

namespace velmar::strategy {
namespace {

using support::CodedError;
using support::Json;

constexpr std::int64_t kDay = 86'400'000;

// Row i starts on day 10 + i and has close 1 + i, so six rows close at 1 to 6 and expected values
// can be worked out by hand. The hourly fixture's interval must be changed to match the daily
// spacing.
datasets::Dataset daily(int rows) {
  datasets::Dataset d;
  d.manifest.spec = datasets::testing::hourly_spec();
  d.manifest.spec.interval_seconds = 86'400;
  for (int i = 0; i < rows; ++i) d.candles.push_back({10 * kDay + i * kDay, 1, 2, 0.5, 1.0 + i, 10});
  return d;
}

GraphStep step(std::string id, std::string kind, std::map<std::string, std::string, std::less<>> inputs = {},
               composition::ParamValues params = {}) {
  return GraphStep{std::move(id), std::move(kind), std::move(inputs), std::move(params)};
}

class RunGraph : public ::testing::Test {
 protected:
  composition::Registry registry = composition::build_registry().value();
  datasets::Dataset dataset = daily(6);
};

TEST_F(RunGraph, EvaluatesOnTheDatasetCloses) {
  const std::vector<GraphStep> steps = {
      step("above", "official.compare_level@1", {{"series", "sma"}}, {{"operator", "gt"}, {"level", 3.0}}),
      step("sma", "official.sma@1", {{"series", "price"}}, {{"period", 2}}),
      step("price", "official.price_series@1", {}, {{"instrument", "SAMPLE:BETA"}})};
  auto bound = bind_dataset_sources(steps, dataset);
  ASSERT_TRUE(bound);
  auto run = evaluate_run_graph(registry, steps, std::move(*bound), dataset, nullptr, {"sma", "price", "above"});
  ASSERT_TRUE(run) << run.error();
  EXPECT_TRUE(run->world_data.is_null());
  const composition::Series& sma = *run->values.at("sma").series();
  // A two-period average has no value at the first close. After that it is (1+2)/2 = 1.5, then
  // 2.5, up to (5+6)/2 = 5.5.
  EXPECT_EQ(sma.values, composition::Observations::from({std::nullopt, 1.5, 2.5, 3.5, 4.5, 5.5}));
  EXPECT_EQ(run->values.at("price").series()->alignment, datasets::dataset_alignment(dataset));
  // The average at index 3 is 3.5, which is above the level of 3.0, so the comparison gives 1.0.
  EXPECT_EQ(run->values.at("above").series()->values.at(3), 1.0);
}

TEST_F(RunGraph, AnswersTheKeptNodesAlone) {
  const std::vector<GraphStep> steps = {
      step("above", "official.compare_level@1", {{"series", "sma"}}, {{"operator", "gt"}, {"level", 3.0}}),
      step("sma", "official.sma@1", {{"series", "price"}}, {{"period", 2}}),
      step("price", "official.price_series@1", {}, {{"instrument", "SAMPLE:BETA"}})};
  // An id that no step has is not an error: "unknown" is simply absent from the answer. "sma" and
  // "price" are needed for "above" but are not returned, as they are not kept.
  auto run = evaluate_run_graph(registry, steps, bind_dataset_sources(steps, dataset).value(), dataset, nullptr,
                                {"above", "unknown"});
  ASSERT_TRUE(run) << run.error();
  ASSERT_EQ(run->values.size(), 1u);
  EXPECT_EQ(run->values.at("above").series()->values,
            composition::Observations::from({std::nullopt, 0.0, 0.0, 1.0, 1.0, 1.0}));
}

// Neither source is bound. The error names "price" because the check stops at the first unbound
// step in list order.
TEST_F(RunGraph, NeverEvaluatesSampleData) {
  const std::vector<GraphStep> steps = {step("price", "official.price_series@1"), step("c", "official.candles@1")};
  auto run = evaluate_run_graph(registry, steps, {}, dataset, nullptr, {"price", "c"});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(),
            CodedError::make("source_binding", "price: A run binds every Price Series and Candles node to its data."));
}

TEST_F(RunGraph, WorldSeriesAreBoundAndReported) {
  WorldInputs world{"s", "h", 1, {{"treasury.par.10y", "US Treasury yield, 10 years", "Percent a year, par yield",
                                   false, "Treasury", "Public domain", 100 * kDay, {{9 * kDay, 4.0}, {11 * kDay, 4.5}},
                                   std::nullopt}}};
  const std::vector<GraphStep> steps = {step("w", "official.world_series@1", {}, {{"series", "treasury.par.10y"}})};
  // The bindings are empty on purpose: World series nodes are bound during the evaluation from the
  // inputs passed here, unlike price sources.
  auto run = evaluate_run_graph(registry, steps, {}, dataset, &world, {"w"});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->world_data["series"][0]["points"].size(), 2u);
  // Day 9 is known at the first close (day 11); day 11 from day 12 12:00, so from the candle closing on day 13.
  EXPECT_EQ(run->values.at("w").series()->values, composition::Observations::from({4.0, 4.0, 4.5, 4.5, 4.5, 4.5}));

  // The same graph without World inputs must fail, not run with an empty series.
  auto unavailable = evaluate_run_graph(registry, steps, {}, dataset, nullptr, {"w"});
  ASSERT_FALSE(unavailable);
  EXPECT_EQ(unavailable.error().code, "world_data_unavailable");
}

}  // namespace
}  // namespace velmar::strategy
