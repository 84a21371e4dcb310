/*
 * Pins the catalog JSON of the two strategy nodes: first the param table row by row, then the
 * shape of both entries, then that the defaults pass the param resolver. The expected values are
 * written out by hand, so a change to an id, bound, step or order has to be made here as well.
 * Each catalog param is also compared with its counterpart from entry_risk_params(), which keeps
 * the two sources from drifting apart.
 */
#include "strategy/strategy_nodes.hpp"

#include <gtest/gtest.h>

#include "composition/resolve_params.hpp"

namespace velmar::strategy {
namespace {

using support::Json;

TEST(StrategyNodes, EntryParamsTable) {
  struct Row {
    const char* id;
    double default_value, min, max, step;
  };
  const Row expected[] = {
      {"stop_loss_pct", 0, 0, 99, 0.01},      {"trailing_stop_pct", 0, 0, 99, 0.01},
      {"take_profit_pct", 0, 0, 10000, 0.01}, {"take_profit_r", 0, 0, 10000, 0.01},
      {"time_exit_bars", 0, 0, 100000, 1},    {"max_entries_per_day", 0, 0, 1000, 1},
      {"day_utc_offset", 0, -12, 14, 0.5},    {"position_size_pct", 100, 1, 100, 0.01},
  };
  const Json params = strategy_node_definitions().front()["params"];
  // Stops the test on a size mismatch, because the loop runs to params.size() and would read past
  // the end of expected if there were more params than rows.
  ASSERT_EQ(params.size(), std::size(expected));
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Json& p = params[i];
    EXPECT_EQ(p["id"], expected[i].id);
    EXPECT_EQ(p["type"], "number");
    // The JSON type is checked apart from the value, since get<double>() would also accept an
    // integer 0.
    for (const char* key : {"default", "min", "max", "step"}) EXPECT_TRUE(p[key].is_number_float()) << key;
    EXPECT_EQ(p["default"].get<double>(), expected[i].default_value) << p["id"];
    EXPECT_EQ(p["min"].get<double>(), expected[i].min) << p["id"];
    EXPECT_EQ(p["max"].get<double>(), expected[i].max) << p["id"];
    EXPECT_EQ(p["step"].get<double>(), expected[i].step) << p["id"];
    EXPECT_EQ(p, entry_risk_params()[i].to_value());
  }
  EXPECT_EQ(params[0]["label"], "Stop loss (%, 0 = off)");
  EXPECT_EQ(params[6]["label"], "Day starts at (UTC offset, hours)");
}

TEST(StrategyNodes, CatalogEntries) {
  const auto entries = strategy_node_definitions();
  // Fatal, as the two references below need both elements to exist.
  ASSERT_EQ(entries.size(), 2u);
  const Json& entry = entries[0];
  const Json& exit = entries[1];
  EXPECT_EQ(entry["kind"], "strategy.long_entry@1");
  EXPECT_EQ(entry["label"], "Long entry");
  EXPECT_EQ(exit["kind"], "strategy.long_exit@1");
  EXPECT_EQ(exit["label"], "Long exit");
  EXPECT_EQ(entry["inputs"], Json::parse(R"([{"id":"signal","label":"condition","type":"condition"},
      {"id":"stop","label":"stop level","type":"series"},{"id":"target","label":"target level","type":"series"}])"));
  EXPECT_EQ(exit["inputs"], Json::parse(R"([{"id":"signal","label":"condition","type":"condition"}])"));
  EXPECT_EQ(exit["params"], Json::array());
  for (const Json& e : entries) {
    std::vector<std::string> keys;
    for (const auto& [key, _] : e.items()) keys.push_back(key);
    // The whole key list is compared, so an additional key fails the test just as a missing one
    // does.
    EXPECT_EQ(keys, (std::vector<std::string>{"category", "description", "documentation", "executable", "inputs",
                                              "kind", "label", "outputs", "params"}));
    EXPECT_EQ(e["category"], "simulation");
    EXPECT_EQ(e["outputs"], Json::array());
    EXPECT_EQ(e["executable"], true);
    // These texts only have to be non-empty, so their wording may change, except for the exit
    // example pinned below.
    for (const char* key : {"formula", "warmup", "missing", "example"}) {
      EXPECT_FALSE(e["documentation"][key].get<std::string>().empty()) << key;
    }
  }
  EXPECT_EQ(exit["documentation"]["example"], "RSI crosses below 70 -> Long exit.");
  EXPECT_TRUE(entry["description"].get<std::string>().starts_with("Buys at the next open"));
}

// With no params given, each resolved value comes from its default; a default the resolver refuses
// would fail at value().
TEST(StrategyNodes, DefaultsResolve) {
  auto resolved = composition::resolve_params(entry_risk_params(), {}).value();
  EXPECT_EQ(resolved.size(), 8u);
  EXPECT_EQ(resolved.at("position_size_pct").get<double>(), 100);
  EXPECT_EQ(resolved.at("stop_loss_pct").get<double>(), 0);
}

}  // namespace
}  // namespace velmar::strategy
