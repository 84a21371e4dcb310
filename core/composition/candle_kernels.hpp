#pragma once
// The window and running-total kernels of the candle indicators: per-candle prices, trailing window
// sums and extremes, the stochastic fraction, CCI, daily VWAP, OBV, the A/D line, Keltner bands,
// channel midpoints and the forward shift of the Ichimoku spans. Lists in, lists out; none fails.
//   Observations tp = typical_price_values(candles);
//   Observations cci = cci_values(tp, 20);
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "composition/candles.hpp"
#include "composition/series_kernels.hpp"

namespace velmar::composition {

// f(a, b) where both are known, over the shorter length.
template <class F>
[[nodiscard]] Observations zip_known(const Observations& a, const Observations& b, F f) {
  return zip_with(a, b, [&f](double x, double y, double& out) {
    out = f(x, y);
    return true;
  });
}

// f(x) for each known x.
template <class F>
[[nodiscard]] Observations map_known(const Observations& values, F f) {
  return zip_known(values, values, [&f](double x, double) { return f(x); });
}

// (high + low) × 0.5.
[[nodiscard]] Observations median_price_values(const Candles& candles);
// (high + low + close) / 3.
[[nodiscard]] Observations typical_price_values(const Candles& candles);
// (open + high + low + close) × 0.25.
[[nodiscard]] Observations average_price_values(const Candles& candles);
// ((close - low) - (high - close)) / (high - low) × volume; 0 when high equals low.
[[nodiscard]] Observations money_flow_volume_values(const Candles& candles);
// volume × close.
[[nodiscard]] Observations close_volume_values(const Candles& candles);

// Plain sum, minimum and maximum of each full known window of p observations.
[[nodiscard]] Observations window_sum_values(const Observations& values, std::size_t p);
[[nodiscard]] Observations window_min_values(const Observations& values, std::size_t p);
[[nodiscard]] Observations window_max_values(const Observations& values, std::size_t p);
// window_sum(numerator) / window_sum(denominator) over p observations, unknown where the
// denominator's sum is ±0; one pass over both lists.
[[nodiscard]] Observations window_sum_ratio_values(const Observations& numerator, const Observations& denominator,
                                                   std::size_t p);

// (close - lowest low) / (highest high - lowest low) over p candles; 0.5 for a flat window.
[[nodiscard]] Observations stochastic_fraction_values(const Candles& candles, std::size_t p);
// The stochastic fraction × 100, in one pass.
[[nodiscard]] Observations stochastic_percent_values(const Candles& candles, std::size_t p);
// (y - mean) / (MAD × 0.015) over each full known window; unknown for a flat window.
[[nodiscard]] Observations cci_values(const Observations& values, std::size_t p);
// 100 × positive flow / (positive + negative flow) over p typical-price changes; 50 without flow.
[[nodiscard]] Observations mfi_values(const Candles& candles, std::size_t p);
// Σ tp·volume / Σ volume since the start of each UTC day; restarts after an unknown.
[[nodiscard]] Observations daily_vwap_values(const Observations& typical, const Observations& volume,
                                             std::span<const std::int64_t> timestamps);
// Running totals that start at 0 and again after every missing candle.
[[nodiscard]] Observations obv_values(const Candles& candles);
[[nodiscard]] Observations ad_line_values(const Candles& candles);
// ((sign × multiplier) × atr) + ema where both are known.
[[nodiscard]] Observations keltner_band_values(const Observations& ema, const Observations& atr, double sign,
                                               double multiplier);
// (highest high + lowest low) × 0.5 over p candles.
[[nodiscard]] Observations channel_midpoint_values(const Candles& candles, std::size_t p);
// values(t - k), unknown for t < k.
[[nodiscard]] Observations shift_forward_values(const Observations& values, std::size_t k);

}  // namespace velmar::composition
