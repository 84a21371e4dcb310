// The exchange's klines answer, read as fetch_klines reads it, and what a chart draws from the
// candles it accepts: every accepted candle is one a market can have, the statistics' move buckets
// are apart and hold every move, and the Heikin Ashi candles are finite.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "binance/chart_stats.hpp"
#include "binance/chart_tools.hpp"
#include "binance/live_candles.hpp"
#include "binance/testing/scripted_get.hpp"
#include "binance/utc_calendar.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace velmar;

namespace {

// Hands the input to fetch_klines as the body of a scripted answer and checks the accepted candles
// one by one before passing them to the statistics and the Heikin Ashi conversion. The order
// matters: the later checks rely on prices already shown to be finite and positive.
bool finite_prices(const binance::LiveCandle& c) {
  return std::isfinite(c.open) && std::isfinite(c.high) && std::isfinite(c.low) && std::isfinite(c.close);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto get = binance::testing::ScriptedGet::body(std::string(fuzz::text_of(data, size)));
  auto page = binance::fetch_klines(get, "https://api.binance.com/api/v3/klines?symbol=BTCUSDT", "BTCUSDT");
  // An accepted page may be empty; it has no last candle for the close time check to look at.
  if (!page || page->candles.empty()) return 0;
  const auto& candles = page->candles;
  for (std::size_t i = 0; i < candles.size(); ++i) {
    const binance::LiveCandle& c = candles[i];
    fuzz::require(c.open_time >= 0 && c.open_time <= binance::kLastCalendarMillis, "open times in the calendar");
    // Strictly rising, so two candles with the same open time fail. The first has no predecessor,
    // and i == 0 keeps the index from wrapping.
    fuzz::require(i == 0 || c.open_time > candles[i - 1].open_time, "open times rising");
    // A low above zero that is no higher than the open makes the open positive, so the division by
    // it further down is never by zero.
    fuzz::require(finite_prices(c) && c.low > 0 && c.low <= std::min(c.open, c.close) &&
                      c.high >= std::max(c.open, c.close),
                  "prices a market can have");
    fuzz::require(std::isfinite(c.volume) && c.volume >= 0 && std::isfinite(c.quote_volume) && c.quote_volume >= 0,
                  "volumes a market can have");
  }
  fuzz::require(page->last_close_time >= candles.back().open_time, "the last candle closes after it opens");

  const binance::MarketStats stats = binance::chart_stats(candles, "1h", false);
  std::uint64_t counted = 0;
  for (const binance::DistributionBucket& b : stats.distribution) {
    fuzz::require(b.from_pct < b.to_pct, "move buckets have a width");
    counted += b.count;
  }
  std::uint64_t finite_moves = 0;
  // Finite prices can still give an infinite move: an open of 1e-300 and a close of 1e300 overflow
  // the quotient. Such a move is left out of the count, and the bucket total must leave it out as
  // well.
  for (const binance::LiveCandle& c : candles) finite_moves += std::isfinite((c.close / c.open - 1) * 100) ? 1 : 0;
  fuzz::require(counted == finite_moves, "every finite move in one bucket");

  // Longer pages are skipped, because success is demanded of heikin_ashi only up to the chart's
  // limit.
  if (candles.size() <= binance::kMaxChartCandles) {
    auto ha = binance::heikin_ashi(candles);
    fuzz::require(ha.has_value(), "the chart's own candles pass the tools' check");
    // Finite input does not settle this: averaging four prices near 1e308 by a plain sum would
    // overflow to infinity.
    for (const binance::LiveCandle& c : *ha) fuzz::require(finite_prices(c), "Heikin Ashi prices are finite");
  }
  return 0;
}
