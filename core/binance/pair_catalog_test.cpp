/*
 * Checks the quote split with a table of symbols and the built-in catalog by its size, groups and
 * quotes. The symbols without a split cover the ways to fail: no base, lower case, an unknown
 * ending and empty text.
 */
#include "binance/pair_catalog.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velmar::binance {
namespace {

TEST(SplitQuote, TheLongestKnownQuoteWithABaseBeforeItWins) {
  struct Case {
    std::string_view symbol;
    std::optional<QuoteSplit> expected;
  };
  const Case cases[] = {
      {"BTCUSDT", QuoteSplit{"BTC", "USDT"}},
      {"USDTARS", QuoteSplit{"USDT", "ARS"}},  // a three-letter quote ends it
      {"ETHBTC", QuoteSplit{"ETH", "BTC"}},
      {"BTCDAI", QuoteSplit{"BTC", "DAI"}},
      {"BTCFDUSD", QuoteSplit{"BTC", "FDUSD"}},
      {"XFDUSD", QuoteSplit{"X", "FDUSD"}},
      {"BTCTUSD", QuoteSplit{"BTC", "TUSD"}},
      {"EURUSDC", QuoteSplit{"EUR", "USDC"}},
      {"XBTC", QuoteSplit{"X", "BTC"}},
      {"FDUSD", std::nullopt},  // no base before it, and no shorter known quote ends it
      {"USDC", std::nullopt},
      {"BTC", std::nullopt},
      {"btcusdt", std::nullopt},  // the caller upper-cases first
      {"BTCUSD", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(split_quote(c.symbol), c.expected) << c.symbol;
}

TEST(PairCatalog, FifteenPairsInTwoGroupsEachWithItsQuote) {
  const auto pairs = pair_catalog();
  // Asserted because front() and the fixed indexes below need the elements to exist.
  ASSERT_EQ(pairs.size(), 15u);
  EXPECT_EQ(pairs.front().symbol, "BTCUSDT");
  EXPECT_EQ(pairs.front().name, "Bitcoin");
  EXPECT_EQ(pairs.front().words, "btc bitcoin");
  // Looked up by symbol; a missing pair yields an empty string, so its check fails without ending
  // the test.
  std::map<std::string, std::string> quotes;
  for (const MarketPair& p : pairs) {
    EXPECT_TRUE(p.group == "Crypto" || p.group == "Gold and currencies") << p.symbol;
    quotes[p.symbol] = p.quote_currency;
  }
  EXPECT_EQ(quotes["ETHBTC"], "BTC");
  EXPECT_EQ(quotes["USDTARS"], "ARS");
  EXPECT_EQ(quotes["USDTBRL"], "BRL");
  EXPECT_EQ(quotes["USDTMXN"], "MXN");
  EXPECT_EQ(quotes["USDTTRY"], "TRY");
  EXPECT_EQ(quotes["PAXGUSDT"], "USDT");
  // Indexes 8 and 9 are the border between the groups: ETHBTC is the last crypto pair and PAXGUSDT
  // the first of the other group.
  EXPECT_EQ(pairs[9].group, "Gold and currencies");
  EXPECT_EQ(pairs[8].group, "Crypto");
}

}  // namespace
}  // namespace velmar::binance
