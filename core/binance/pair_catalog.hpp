#pragma once
// The built-in pairs the market workspace offers, and the quote split that tells a spot symbol's
// base and quote currency from its ending.
//   split_quote("USDTARS");          // {"USDT", "ARS"}
//   split_quote("FDUSD");            // nullopt: no base before the quote
//   spot_symbol(" btcusdt ");        // "BTCUSDT"
//   pair_catalog().front().symbol;   // "BTCUSDT"
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::binance {

struct MarketPair {
  std::string symbol;
  std::string name;
  std::string group;  // "Crypto" or "Gold and currencies"
  std::string words;  // lower-case search words, one space apart
  std::string quote_currency;
};

struct QuoteSplit {
  std::string base;
  std::string quote;
  friend bool operator==(const QuoteSplit&, const QuoteSplit&) = default;
};

// The quotes the split knows, in the order it tries them.
inline constexpr std::array<std::string_view, 16> kKnownQuotes = {
    "FDUSD", "USDT", "USDC", "TUSD", "BUSD", "DAI", "BTC", "ETH", "BNB", "EUR", "TRY", "BRL", "ARS", "JPY", "MXN", "GBP"};

// The base and quote of an upper-case symbol, or nullopt when no known quote ends it with a
// non-empty base before it. Bytes, case-sensitive.
[[nodiscard]] std::optional<QuoteSplit> split_quote(std::string_view symbol);

// A spot symbol as the user may write it: trimmed of Unicode white space, ASCII letters
// upper-cased, then 5 to 20 characters, each A-Z or 0-9; nullopt otherwise.
[[nodiscard]] std::optional<std::string> spot_symbol(std::string_view text);

// The fifteen pairs, in catalog order.
[[nodiscard]] std::vector<MarketPair> pair_catalog();

}  // namespace velmar::binance
