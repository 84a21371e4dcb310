/*
 * Runs ablation_run on small built graphs over generated candles and checks the components and
 * notes it reports. The cases cover nested gates with risk rules, a strategy with nothing to
 * remove, a condition wired to both inputs of one gate, and a lone exit condition. None of them
 * passes a calendar or world inputs, and the holdout is off throughout.
 */
#include "runs/graph_ablation.hpp"

#include <gtest/gtest.h>

#include "datasets/csv_import.hpp"
#include "runs/testing/backtest_fixture.hpp"

namespace velmar::runs {
namespace {

using support::Json;

// The candle step of 3600 seconds is given to both the generator and the import spec, and the two
// must agree. value() throws when the import fails, which fails the calling test.
datasets::Dataset swinging(int rows) {
  const datasets::ImportSpec spec{"BTCUSDT", "Example Exchange", "BTC", "USDT", 3600,
                                  datasets::TimestampFormat::unix_millis, "unit test"};
  return datasets::import_csv(testing::swinging_csv(rows, 3600), "swing.csv", spec).value();
}

// The zero share and the empty date after it turn the holdout off, so the runs keep the candles up
// to the end.
strategy::BacktestSettings plain_settings() { return strategy::BacktestSettings{10'000, 0.1, 0.05, 0, std::nullopt, std::nullopt}; }

// Collects one field across the components, so a single comparison checks both the values and
// their order.
Json field_list(const Json& components, const char* key) {
  Json out = Json::array();
  for (const Json& c : components) out.push_back(c[key]);
  return out;
}

// Entry AND(a: RSI below 40, OR(b: price rising, c: price falling)); risk rules from `entry_params`.
testing::GraphBuilder nested(Json entry_params = Json::object()) {
  testing::GraphBuilder g;
  g.node("price", "official.price_series@1")
      .node("rsi", "official.rsi@1", {{"period", 14}})
      .node("a", "official.compare_level@1", {{"operator", "lt"}, {"level", 40}})
      .node("b", "official.rising@1", {{"period", 2}})
      .node("c", "official.falling@1", {{"period", 3}})
      .node("or", "official.or@1")
      .node("and", "official.and@1")
      .node("entry", "strategy.long_entry@1", std::move(entry_params))
      .edge("price", "rsi", "series")
      .edge("rsi", "a", "series")
      .edge("price", "b", "series")
      .edge("price", "c", "series")
      .edge("b", "or", "left")
      .edge("c", "or", "right")
      .edge("a", "and", "left")
      .edge("or", "and", "right")
      .edge("and", "entry", "signal");
  return g;
}

TEST(GraphAblation, NestedConditionsAndRiskRules) {
  // Three rules of different types, so the expected list also shows the order of the rules among
  // themselves.
  const Json params{{"stop_loss_pct", 2}, {"time_exit_bars", 10}, {"max_entries_per_day", 1}};
  auto report = ablation_run(nested(params).graph(), swinging(400), plain_settings(), nullptr, nullptr);
  ASSERT_TRUE(report) << report.error();
  const Json& components = (*report)["ablation"]["components"];
  // Conditions come first, left input before right: a, then b and c from inside the OR. The gates
  // themselves are not listed, and the three rules have no node id.
  EXPECT_EQ(field_list(components, "nodeId"), Json::array({"a", "b", "c", nullptr, nullptr, nullptr}));
  EXPECT_EQ(field_list(components, "rule"),
            Json::array({nullptr, nullptr, nullptr, "stop_loss", "time_exit", "max_entries_per_day"}));
  EXPECT_EQ(field_list(components, "role"),
            Json::array({"entry", "entry", "entry", "risk_rule", "risk_rule", "risk_rule"}));
  EXPECT_EQ(components[3]["label"], "Stop loss 2%");
  EXPECT_EQ(components[3]["detail"], "Long entry");
  EXPECT_EQ(components[5]["label"], "At most 1 entry per day");
  EXPECT_EQ(components[0]["removal"], "Entries are decided without this condition.");
  // No notes means that each of the three conditions could be removed and its reduced graph
  // compiled.
  EXPECT_EQ((*report)["ablation"]["notes"], Json::array());
  EXPECT_EQ((*report)["executionMode"], "backtest_csv_long_v1");
  EXPECT_TRUE(report->contains("verdict"));
}

TEST(GraphAblation, LoneEntryAndAConditionFeedingBothInputs) {
  // This variant of the fixture has no exit condition and no risk rules, which leaves only the
  // lone entry condition.
  testing::GraphBuilder lone = testing::rsi_sma_strategy(Json::object(), false);
  auto report = ablation_run(lone.graph(), swinging(200), plain_settings(), nullptr, nullptr);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ((*report)["ablation"]["components"], Json::array());
  // The first note explains why the lone entry condition stays; the second says that nothing is
  // left to remove.
  ASSERT_EQ((*report)["ablation"]["notes"].size(), 2u);
  EXPECT_EQ((*report)["ablation"]["notes"][1],
            "Nothing to remove: add a second condition with AND or OR, an exit condition or a risk rule to measure "
            "what each part contributes.");

  // One condition feeds both the left and the right input of the AND, so graph_without_condition
  // gives no copy.
  testing::GraphBuilder twice;
  twice.node("price", "official.price_series@1")
      .node("a", "official.rising@1", {{"period", 2}})
      .node("and", "official.and@1")
      .node("entry", "strategy.long_entry@1")
      .edge("price", "a", "series")
      .edge("a", "and", "left")
      .edge("a", "and", "right")
      .edge("and", "entry", "signal");
  auto both = ablation_run(twice.graph(), swinging(200), plain_settings(), nullptr, nullptr);
  ASSERT_TRUE(both) << both.error();
  EXPECT_EQ((*both)["ablation"]["components"], Json::array());
  // A single note shows two things: the condition is tried once although it is reached through two
  // edges, and the "Nothing to remove" note is absent because a candidate was found.
  ASSERT_EQ((*both)["ablation"]["notes"].size(), 1u);
  EXPECT_TRUE((*both)["ablation"]["notes"][0].get<std::string>().ends_with(
      " was not removed: it feeds both inputs of the same AND or OR."));
}

// The default fixture has one entry condition and one exit condition. Only the exit is measured,
// as the entry is not under a gate.
TEST(GraphAblation, LoneExitConditionIsMeasured) {
  auto report = ablation_run(testing::rsi_sma_strategy().graph(), swinging(300), plain_settings(), nullptr, nullptr);
  ASSERT_TRUE(report) << report.error();
  const Json& components = (*report)["ablation"]["components"];
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(components[0]["nodeId"], "above");
  EXPECT_EQ(components[0]["role"], "exit");
  EXPECT_EQ(components[0]["removal"], "No exit condition. Positions close only by risk rules or at the end of the data.");
}

}  // namespace
}  // namespace velmar::runs
