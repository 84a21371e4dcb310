/*
 * Holds the fixed list of pairs and takes spot symbols apart. The catalog copies its constant rows
 * into owned strings and gets each quote currency from the symbol's ending through split_quote, so
 * the rows do not carry it. The split compares bytes as they are, so text typed by a user has to
 * pass through spot_symbol first.
 */
#include "binance/pair_catalog.hpp"

#include <algorithm>

#include "support/text.hpp"

namespace velmar::binance {
namespace {

struct CatalogRow {
  std::string_view symbol, name, group, words;
};

constexpr std::size_t kMinSymbol = 5;
constexpr std::size_t kMaxSymbol = 20;

constexpr std::string_view kCrypto = "Crypto";
constexpr std::string_view kGoldAndCurrencies = "Gold and currencies";

// Row order is the order callers receive. With the size fixed at 15, a removed row would still
// compile and leave an empty row at the end, so change the number along with the rows.
constexpr std::array<CatalogRow, 15> kCatalog = {{
    {"BTCUSDT", "Bitcoin", kCrypto, "btc bitcoin"},
    {"ETHUSDT", "Ether", kCrypto, "eth ether ethereum"},
    {"SOLUSDT", "Solana", kCrypto, "sol solana"},
    {"BNBUSDT", "BNB", kCrypto, "bnb binance coin"},
    {"XRPUSDT", "XRP", kCrypto, "xrp ripple"},
    {"ADAUSDT", "Cardano", kCrypto, "ada cardano"},
    {"DOGEUSDT", "Dogecoin", kCrypto, "doge dogecoin"},
    {"LINKUSDT", "Chainlink", kCrypto, "link chainlink"},
    {"ETHBTC", "Ether priced in bitcoin", kCrypto, "eth btc ether bitcoin"},
    {"PAXGUSDT", "Gold token, one ounce of gold", kGoldAndCurrencies, "gold oro xau paxg pax gold ounce onza"},
    {"EURUSDT", "Euro", kGoldAndCurrencies, "eur euro europe europa"},
    {"USDTARS", "Argentine peso, crypto dollar", kGoldAndCurrencies, "ars peso argentina argentino dolar cripto blue"},
    {"USDTBRL", "Brazilian real", kGoldAndCurrencies, "brl real brazil brasil"},
    {"USDTMXN", "Mexican peso", kGoldAndCurrencies, "mxn peso mexico mexicano"},
    {"USDTTRY", "Turkish lira", kGoldAndCurrencies, "try lira turkey turquia"},
}};

}  // namespace

std::optional<QuoteSplit> split_quote(std::string_view symbol) {
  // The longest quotes first; each needs at least one character of base before it.
  for (std::string_view quote : kKnownQuotes) {
    // Strictly longer, so BTC alone is not split into an empty base and BTC.
    if (symbol.size() > quote.size() && symbol.ends_with(quote)) {
      return QuoteSplit{std::string(symbol.substr(0, symbol.size() - quote.size())), std::string(quote)};
    }
  }
  return std::nullopt;
}

std::vector<MarketPair> pair_catalog() {
  std::vector<MarketPair> pairs;
  pairs.reserve(kCatalog.size());
  for (const CatalogRow& row : kCatalog) {
    auto split = split_quote(row.symbol);
    // A symbol without a known quote would get an empty quote currency, not an error.
    pairs.push_back({std::string(row.symbol), std::string(row.name), std::string(row.group), std::string(row.words),
                     split ? split->quote : std::string()});
  }
  return pairs;
}

std::optional<std::string> spot_symbol(std::string_view text) {
  if (!support::is_valid_utf8(text)) return std::nullopt;
  std::string symbol(support::trim_white_space(text));
  // Only ASCII letters change; the bytes of other letters stay and fail the check below.
  for (char& c : symbol)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Passing characters take one byte each, so the byte length is also the character count.
  const bool valid = symbol.size() >= kMinSymbol && symbol.size() <= kMaxSymbol &&
                     std::ranges::all_of(symbol, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
  if (!valid) return std::nullopt;
  return symbol;
}

}  // namespace velmar::binance
