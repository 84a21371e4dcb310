#pragma once
// The stateful kernels of the candle indicators: true range, Average True Range, the directional
// movement system, Supertrend and Parabolic SAR, and `candle_at`, the reader every candle kernel uses.
// Candles in, one entry per candle out; none fails. A missing candle ends a run and the kernels
// start again after it.
//   Observations atr = atr_values(candles, 14);
//   DirectionalValues dmi = directional_values(candles, 14, 14);   // dmi.adx
#include <cstddef>
#include <optional>

#include "composition/candles.hpp"

namespace velmar::composition {

struct CandleValues {
  double open;
  double high;
  double low;
  double close;
  double volume;
};

// The candle at `i` (< size), or none when any of its five observations is unknown.
[[nodiscard]] std::optional<CandleValues> candle_at(const Candles& candles, std::size_t i);

// max(high - low, |high - pc|, |low - pc|) with pc the previous close; without a previous close the
// candle's own range when `own_range_first`, else unknown.
[[nodiscard]] Observations true_range_values(const Candles& candles, bool own_range_first);
// Wilder's mean (factor 1/p) of the true range, seeded with the mean of p true ranges.
[[nodiscard]] Observations atr_values(const Candles& candles, std::size_t p);

struct DirectionalValues {
  Observations plus_di;
  Observations minus_di;
  Observations adx;
};
// +DI and -DI over Wilder means of period p, the ADX a Wilder mean of DX over q.
[[nodiscard]] DirectionalValues directional_values(const Candles& candles, std::size_t p, std::size_t q);

struct SupertrendValues {
  Observations line;
  // 1 in a downtrend, -1 in an uptrend.
  Observations direction;
};
[[nodiscard]] SupertrendValues supertrend_values(const Candles& candles, std::size_t p, double factor);

// Wilder's stop and reverse; each run starts its trend on its second candle.
[[nodiscard]] Observations parabolic_sar_values(const Candles& candles, double start, double increment, double maximum);

}  // namespace velmar::composition
