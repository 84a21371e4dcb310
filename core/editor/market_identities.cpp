/*
 * Turns a fixed compile-time table of instruments into a JSON array, one object per row and in
 * table order. Nothing is looked up or fetched, so repeated calls give equal results.
 */
#include "editor/market_identities.hpp"

#include <array>
#include <string_view>

namespace velmar::editor {
namespace {

// The views point at string literals, which live as long as the program, so a row owns nothing and
// the table can be constexpr.
struct Identity {
  std::string_view id;
  std::string_view symbol;
  std::string_view name;
  std::string_view asset_class;
  std::string_view quote_currency;
};

// The size is part of the type: a new row needs a larger number, and a number that is too large
// would add rows with empty fields. Callers see this order, so moving a row changes the output.
constexpr std::array<Identity, 15> kIdentities{{
    {"crypto:BTCUSDT", "BTCUSDT", "Bitcoin / Tether", "Crypto", "USDT"},
    {"crypto:ETHUSDT", "ETHUSDT", "Ether / Tether", "Crypto", "USDT"},
    {"forex:EURUSD", "EURUSD", "Euro / US Dollar", "Forex", "USD"},
    {"forex:GBPUSD", "GBPUSD", "British Pound / US Dollar", "Forex", "USD"},
    {"forex:USDJPY", "USDJPY", "US Dollar / Japanese Yen", "Forex", "JPY"},
    {"forex:AUDUSD", "AUDUSD", "Australian Dollar / US Dollar", "Forex", "USD"},
    {"forex:USDCAD", "USDCAD", "US Dollar / Canadian Dollar", "Forex", "CAD"},
    {"forex:USDCHF", "USDCHF", "US Dollar / Swiss Franc", "Forex", "CHF"},
    {"equity:AAPL", "AAPL", "Apple", "Equities", "USD"},
    {"equity:MSFT", "MSFT", "Microsoft", "Equities", "USD"},
    {"equity:NVDA", "NVDA", "NVIDIA", "Equities", "USD"},
    {"index:SPX", "SPX", "S&P 500 index", "Indices", "USD"},
    {"index:NDX", "NDX", "Nasdaq-100 index", "Indices", "USD"},
    {"commodity:XAUUSD", "XAUUSD", "Gold / US Dollar reference", "Commodities", "USD"},
    {"commodity:XAGUSD", "XAGUSD", "Silver / US Dollar reference", "Commodities", "USD"},
}};

}  // namespace

nlohmann::json market_reference_identities() {
  nlohmann::json rows = nlohmann::json::array();
  for (const Identity& identity : kIdentities) {
    // The availability is the same constant for each row and is not stored in the table.
    rows.push_back({{"id", identity.id},
                    {"symbol", identity.symbol},
                    {"name", identity.name},
                    {"assetClass", identity.asset_class},
                    {"quoteCurrency", identity.quote_currency},
                    {"availability", "api_not_configured"}});
  }
  return rows;
}

}  // namespace velmar::editor
