#include <gtest/gtest.h>

#include "app/testing/running_app.hpp"

namespace velmar::app {
namespace {

using testing::RunningApp;

TEST(MarketPairs, TheSameFifteenPairsOnEveryCallInCatalogOrder) {
  RunningApp app;
  const Settlement first = app.call_page("market_pairs", "{}");
  ASSERT_TRUE(first.ok) << first.json;
  EXPECT_TRUE(first.json.starts_with(
      R"([{"symbol":"BTCUSDT","name":"Bitcoin","group":"Crypto","words":"btc bitcoin","quoteCurrency":"USDT"},)"))
      << first.json.substr(0, 120);
  const auto pairs = nlohmann::json::parse(first.json);
  ASSERT_EQ(pairs.size(), 15u);
  std::map<std::string, std::string> quotes;
  for (const auto& p : pairs) quotes[p["symbol"]] = p["quoteCurrency"];
  EXPECT_EQ(quotes, (std::map<std::string, std::string>{
                        {"ADAUSDT", "USDT"}, {"BNBUSDT", "USDT"}, {"BTCUSDT", "USDT"}, {"DOGEUSDT", "USDT"},
                        {"ETHBTC", "BTC"},   {"ETHUSDT", "USDT"}, {"EURUSDT", "USDT"}, {"LINKUSDT", "USDT"},
                        {"PAXGUSDT", "USDT"}, {"SOLUSDT", "USDT"}, {"USDTARS", "ARS"}, {"USDTBRL", "BRL"},
                        {"USDTMXN", "MXN"},  {"USDTTRY", "TRY"},  {"XRPUSDT", "USDT"}}));
  EXPECT_TRUE(first.json.ends_with(
      R"({"symbol":"USDTTRY","name":"Turkish lira","group":"Gold and currencies","words":"try lira turkey turquia",)"
      R"("quoteCurrency":"TRY"}])"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(app.call_page("market_pairs", R"({"ignored":1})"), first);
}

}  // namespace
}  // namespace velmar::app
