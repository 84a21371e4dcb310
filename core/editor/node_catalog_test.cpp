/*
 * Pins the catalog's JSON as the editor receives it: top-level keys, node order, port types,
 * optional flags and nulls, and then the market identity rows. Most catalog checks read one shared
 * catalog through catalog() and entry(), and compare either parsed values or the compact text. The
 * text comparisons also fix key order and number format, so a change in either one breaks them.
 */
#include "editor/node_catalog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/market_identities.hpp"
#include "support/json.hpp"

namespace velmar::editor {
namespace {

using nlohmann::json;

// Object keys come out sorted, so expected strings list them alphabetically and not in the order
// the code writes them.
std::string compact(const json& value) {
  return support::json_to_vec(value).value();
}

// Built on the first call and shared by the tests after that, which is why it is handed out as
// const.
const json& catalog() {
  static const json value = node_catalog().value();
  return value;
}

// Finds the first node of a kind. A missing kind is recorded as a failure without stopping the
// test, and the caller gets a null value; it is static so that the returned reference stays valid.
const json& entry(std::string_view kind) {
  for (const json& node : catalog()["nodes"])
    if (node["kind"] == kind) return node;
  ADD_FAILURE() << "no catalog entry " << kind;
  static const json none;
  return none;
}

// Gives the keys in sorted order, because the JSON object stores them that way. Comparing with a
// full list therefore catches extra keys as well as missing ones.
std::vector<std::string> keys(const json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

TEST(NodeCatalog, TopLevelHoldsSixCategoriesFiveGroupsAndVersionOne) {
  EXPECT_EQ(keys(catalog()), (std::vector<std::string>{"categories", "groups", "nodes", "version"}));
  EXPECT_EQ(compact(catalog()["categories"]),
            R"([{"id":"data","label":"Data and prototypes"},{"id":"operation","label":"Operations"},)"
            R"({"id":"indicator","label":"Indicators"},{"id":"logic","label":"Conditions"},)"
            R"({"id":"timeframe","label":"Time and timeframes"},{"id":"simulation","label":"Backtest"}])");
  EXPECT_EQ(compact(catalog()["groups"]),
            R"(["Moving averages","Trend","Momentum and oscillators","Volatility and statistics","Volume"])");
  // The comparison with 1u below would also accept a signed or floating 1, so the stored number
  // type is checked separately.
  EXPECT_TRUE(catalog()["version"].is_number_unsigned());
  EXPECT_EQ(catalog()["version"], 1u);
}

TEST(NodeCatalog, PrototypeAndMarketReferenceComeFirstAndDrawOnly) {
  const json& nodes = catalog()["nodes"];
  // The prototype has no "executable" key at all, unlike the market reference, which sets it to
  // false. Its numeric params appear as 1.0, 100.0 and 0.0 because they are written as
  // floating-point numbers.
  EXPECT_EQ(compact(nodes[0]),
            R"({"category":"data","description":"A placeholder node for trying the editor and inspector. It does not )"
            R"(execute.","inputs":[{"id":"input","label":"Input","type":"series"}],"kind":"prototype.basic@1",)"
            R"("label":"Prototype","outputs":[{"id":"output","label":"Output","type":"series"}],"params":[)"
            R"({"default":1.0,"id":"value","label":"Value","max":100.0,"min":0.0,"step":1.0,"type":"number"},)"
            R"({"default":"standard","id":"mode","label":"Mode","options":[["standard","Standard"],["manual","Manual"]],)"
            R"("type":"choice"}]})");
  EXPECT_EQ(compact(nodes[1]),
            R"({"category":"data","description":"An instrument identity for organizing a Strategy. This reference has )"
            R"(no calculation output.","executable":false,"hiddenFromLibrary":true,"inputs":[],)"
            R"("kind":"market.symbol_reference@1","label":"Market symbol","marketReference":true,"outputs":[],)"
            R"("params":[]})");
}

TEST(NodeCatalog, LongEntryAndLongExitComeLast) {
  const json& nodes = catalog()["nodes"];
  // Stops the test before the subtractions below could wrap around on a list that is too short.
  ASSERT_GE(nodes.size(), 4u);
  EXPECT_EQ(nodes[nodes.size() - 2]["kind"], "strategy.long_entry@1");
  EXPECT_EQ(nodes[nodes.size() - 1]["kind"], "strategy.long_exit@1");
}

TEST(NodeCatalog, RegistryEntriesAreTheOfficialKindsInOrderAndExecutable) {
  std::vector<std::string> official;
  for (const json& node : catalog()["nodes"]) {
    const std::string kind = node["kind"];
    // This runs before the prefix filter, so it covers each node in the catalog and not just the
    // official ones.
    EXPECT_FALSE(kind.starts_with("math.")) << kind;
    if (!kind.starts_with("official.")) continue;
    official.push_back(kind);
    EXPECT_EQ(node["executable"], true) << kind;
    EXPECT_EQ(keys(node), (std::vector<std::string>{"category", "description", "documentation", "executable", "group",
                                                    "inputs", "kind", "label", "outputs", "params", "preview"}))
        << kind;
  }
  // An empty list counts as sorted, so without this check the order test would pass with no
  // official kinds at all.
  EXPECT_FALSE(official.empty());
  EXPECT_TRUE(std::is_sorted(official.begin(), official.end()));
}

TEST(NodeCatalog, PortsCarryTheirTypeAndOptionalOnlyWhenTrue) {
  EXPECT_EQ(compact(entry("official.cross_above@1")["outputs"]), R"([{"id":"value","label":"value","type":"condition"}])");
  EXPECT_EQ(compact(entry("official.atr@1")["inputs"]), R"([{"id":"candles","label":"candles","type":"candles"}])");
  EXPECT_EQ(compact(entry("official.rsi@1")["inputs"]), R"([{"id":"series","label":"series","type":"series"}])");
  // The loop checks nothing when no port has the key, so this flag makes sure that at least one
  // optional port was seen.
  bool saw_optional = false;
  for (const json& node : catalog()["nodes"]) {
    for (const char* side : {"inputs", "outputs"})
      for (const json& port : node[side]) {
        if (!port.contains("optional")) continue;
        EXPECT_EQ(port["optional"], true) << node["kind"];
        saw_optional = true;
      }
  }
  EXPECT_TRUE(saw_optional);
}

TEST(NodeCatalog, MissingPreviewOrGroupIsNull) {
  // It is enough that one official node has a null preview and one has a null group; they need not
  // be the same node. The prototype and strategy entries are skipped because they do not come from
  // registry definitions.
  bool null_preview = false;
  bool null_group = false;
  for (const json& node : catalog()["nodes"]) {
    if (!node["kind"].get<std::string>().starts_with("official.")) continue;
    null_preview |= node["preview"].is_null();
    null_group |= node["group"].is_null();
  }
  EXPECT_TRUE(null_preview);
  EXPECT_TRUE(null_group);
}

TEST(MarketReferenceIdentities, FifteenRowsInTableOrder) {
  const json rows = market_reference_identities();
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(compact(rows.front()),
            R"({"assetClass":"Crypto","availability":"api_not_configured","id":"crypto:BTCUSDT",)"
            R"("name":"Bitcoin / Tether","quoteCurrency":"USDT","symbol":"BTCUSDT"})");
  // Index 11 is the first index row, after 2 crypto, 6 forex and 3 equity rows.
  EXPECT_EQ(compact(rows[11]),
            R"({"assetClass":"Indices","availability":"api_not_configured","id":"index:SPX",)"
            R"("name":"S&P 500 index","quoteCurrency":"USD","symbol":"SPX"})");
  std::vector<std::string> ids;
  for (const json& row : rows) {
    EXPECT_EQ(row["availability"], "api_not_configured");
    ids.push_back(row["id"]);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"crypto:BTCUSDT", "crypto:ETHUSDT", "forex:EURUSD", "forex:GBPUSD",
                                           "forex:USDJPY", "forex:AUDUSD", "forex:USDCAD", "forex:USDCHF",
                                           "equity:AAPL", "equity:MSFT", "equity:NVDA", "index:SPX", "index:NDX",
                                           "commodity:XAUUSD", "commodity:XAGUSD"}));
}

}  // namespace
}  // namespace velmar::editor
