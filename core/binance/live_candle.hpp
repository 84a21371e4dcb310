#pragma once
// One candle of a market chart, with its quote volume and its change against the candle before it.
//   LiveCandle c{1704067200000, 100.0, 110.0, 95.0, 105.0, 12.5, 1312.5, 5.0};
#include <cstdint>

namespace velmar::binance {

struct LiveCandle {
  std::int64_t open_time = 0;  // Unix ms, UTC
  double open = 0, high = 0, low = 0, close = 0;
  double volume = 0;        // base asset
  double quote_volume = 0;  // quote asset
  // Percent change of the close against the previous candle's close (the first: its own open).
  double change_pct = 0;

  friend bool operator==(const LiveCandle&, const LiveCandle&) = default;
};

}  // namespace velmar::binance
