// The exchange's 24-hour ticker answer for two asked pairs, read as fetch_tickers reads it: an
// accepted batch names each asked pair once, with figures a market can have and finite derived
// figures.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "binance/testing/scripted_get.hpp"
#include "binance/tickers.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> asked = {"BTCUSDT", "ETHUSDT"};
  const auto get = binance::testing::ScriptedGet::body(std::string(fuzz::text_of(data, size)));
  auto batch = binance::fetch_tickers(get, asked, 0);
  if (!batch) return 0;
  fuzz::require(batch->tickers.size() == asked.size(), "every asked pair answered");
  fuzz::require(batch->tickers[0].symbol != batch->tickers[1].symbol, "no pair twice");
  for (const binance::Ticker& t : batch->tickers) {
    for (double price : {t.last, t.open, t.high, t.low, t.weighted_avg, t.volume, t.quote_volume})
      fuzz::require(std::isfinite(price) && price >= 0, "prices and volumes finite and not below 0");
    fuzz::require(std::isfinite(t.change_pct), "the change is finite");
    fuzz::require(t.high >= t.low, "the high is not below the low");
    for (auto best : {t.bid, t.ask}) fuzz::require(!best || (std::isfinite(*best) && *best > 0), "best prices above 0");
    fuzz::require(!t.spread_bps || (std::isfinite(*t.spread_bps) && *t.spread_bps >= 0), "the spread is finite");
    fuzz::require(!t.range_position_pct || (*t.range_position_pct >= 0 && *t.range_position_pct <= 100),
                  "the range position is between 0 and 100");
  }
  return 0;
}
