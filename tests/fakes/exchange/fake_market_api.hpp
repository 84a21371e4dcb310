#pragma once
// Test helper: the fake exchange's market-data API without a server. Klines for any listed symbol
// at 1m to 1w, made up from the deterministic candles on the interval's grid, and rolling 24-hour
// tickers from the hourly candles; answers in the exchange's formats (12-element kline rows, prices
// as decimal texts) and its refusals (400 with {"code","msg"} for an unknown symbol or interval).
//   FakeMarketApi api;
//   api.klines({{"symbol", "BTCUSDT"}, {"interval", "1h"}, {"limit", "168"}});
//   api.tickers({{"symbols", R"(["BTCUSDT","ETHUSDT"])"}});
#include <map>
#include <mutex>
#include <string>

#include "api_faults.hpp"
#include "fake_answer.hpp"

namespace velmar::fakes {

// The decoded query parameters of a request.
using Query = std::multimap<std::string, std::string>;

class FakeMarketApi {
 public:
  void set_switches(ApiSwitches switches);
  [[nodiscard]] ApiSwitches switches() const;

  // GET /api/v3/klines: symbol, interval, optional limit (1 to 1000, 500 when missing) and endTime
  // (the newest candle opens at or before it; at or before the fake's now when missing).
  [[nodiscard]] FakeAnswer klines(const Query& query) const;
  // GET /api/v3/ticker/24hr: symbols as a JSON list of texts; one ticker per symbol, in that order.
  [[nodiscard]] FakeAnswer tickers(const Query& query) const;

  // The made-up 24-hour ticker of a symbol at `now`, before any switch is applied, its keys in the
  // exchange's order.
  [[nodiscard]] static nlohmann::ordered_json ticker(const std::string& symbol, std::int64_t now);

 private:
  mutable std::mutex mutex_;
  ApiSwitches switches_;
};

}  // namespace velmar::fakes
