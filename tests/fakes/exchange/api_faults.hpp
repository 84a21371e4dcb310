#pragma once
// Test helper: the switches of the fake exchange's market-data API (klines and 24-hour tickers),
// and their JSON form (for velmar-fake-exchange and the "api" key of its /_fake/config route).
//   ApiSwitches s;
//   s.now = 1710460800000;                                    // the fake's clock for its candles
//   s.listings["NEWUSDT"] = 1710000000000;                    // no candles before it
//   s.klines["BTCUSDT"] = {.status = 429};                    // or .body = "[[...]]" verbatim
//   s.ticker_fields["ETHUSDT"] = {{"bidPrice", "0.00000000"}};  // merged over the made-up ticker
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace velmar::fakes {

// How one endpoint answers instead of its made-up data.
struct ApiFault {
  int status = 0;                     // this status, with the exchange's error object as the body
  std::optional<std::string> body{};  // this body with status 200, verbatim
  int delay_ms = 0;
  friend bool operator==(const ApiFault&, const ApiFault&) = default;
};

struct ApiSwitches {
  std::optional<std::int64_t> now{};               // Unix ms; the system clock when unset
  std::set<std::string> symbols{};                 // listed besides the built-in pairs
  std::set<std::string> unlisted{};                // refused even when built in
  std::map<std::string, std::int64_t> listings{};  // symbol -> first candle's open time
  std::map<std::string, ApiFault> klines{};        // by symbol
  ApiFault tickers{};
  std::map<std::string, nlohmann::json> ticker_fields{};  // by symbol
};

// {"now": ms, "symbols": [..], "unlisted": [..], "listings": {"SYM": ms}, "klines": {"SYM": fault},
//  "tickers": fault, "tickerFields": {"SYM": {..}}}; a fault's keys are "status", "body", "delayMs".
// Throws std::invalid_argument for what it cannot read.
[[nodiscard]] ApiSwitches api_switches_from_json(const nlohmann::json& value);

}  // namespace velmar::fakes
