#pragma once
// Tools over the candles a chart shows and sends back: their common check, the Heikin Ashi form of
// the chart type of that name, and the CSV text of the chart's export.
//   VELMAR_TRY(std::vector<LiveCandle> ha, heikin_ashi(candles));
//   VELMAR_TRY(std::string csv, candles_csv("BTC", "USDT", candles));
//   // "open_time_utc,open,high,low,close,volume_btc,volume_usdt\n2024-01-01T00:00:00Z,..."
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binance/live_candle.hpp"
#include "support/coded_error.hpp"

namespace velmar::binance {

inline constexpr std::size_t kMaxChartCandles = 20'000;

// At most 20,000 candles; then, candle by candle, its own prices and volumes and then its open time
// after the previous one. The incoming change_pct is never looked at.
[[nodiscard]] support::Result<void> check_chart_candles(std::span<const LiveCandle> candles);

// The same count and open times; change_pct against the previous Heikin Ashi close (the first
// against its own Heikin Ashi open).
[[nodiscard]] support::Result<std::vector<LiveCandle>> heikin_ashi(std::span<const LiveCandle> candles);

// UTF-8, LF line ends, no quoting: the header with the volume columns named after the letters and
// digits of `base` and `quote`, lower-cased, then one line per candle.
[[nodiscard]] support::Result<std::string> candles_csv(std::string_view base, std::string_view quote,
                                                       std::span<const LiveCandle> candles);

}  // namespace velmar::binance
