/*
 * Builds the same candles on each call, since the generator starts from a fixed state and nothing
 * is read from outside. Each close becomes the next open, and highs and lows are drawn around that
 * pair.
 */
#pragma once
// 100,000 hourly candles of a deterministic random walk: the input of the candle benchmarks and of
// the output digests of every kind.
//   static const Candles c = testing::candle_walk();
#include <algorithm>
#include <cstdint>
#include <vector>

#include "composition/candles.hpp"

namespace velmar::composition::testing {

inline constexpr std::size_t kCandles = 100'000;

inline Candles candle_walk() {
  std::vector<std::int64_t> times(kCandles);
  std::vector<double> open(kCandles), high(kCandles), low(kCandles), close(kCandles), volume(kCandles);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  // Keeps the top 53 bits of the state and divides by 2^53, which gives a double from 0 up to but
  // not including 1.
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  double price = 100;
  for (std::size_t i = 0; i < kCandles; ++i) {
    times[i] = static_cast<std::int64_t>(i) * 3'600'000;
    open[i] = price;
    // Moves by -1 up to 1 and stops at 1, so lows stay above 0. The four draws per candle share
    // one state: adding or reordering one changes all later candles.
    price = std::max(1.0, price + (next() - 0.5) * 2);
    close[i] = price;
    high[i] = std::max(open[i], close[i]) + next();
    low[i] = std::min(open[i], close[i]) - next();
    volume[i] = 1 + next() * 10;
  }
  MarketContext market{"BTCUSD", "exchange", "USD", "UTC", "24x7", "continuous", 3600};
  return Candles{Unit::price("USD"),
                 Alignment(market, std::move(times)),
                 Observations(std::move(open)),
                 Observations(std::move(high)),
                 Observations(std::move(low)),
                 Observations(std::move(close)),
                 Observations(std::move(volume)),
                 0};
}

}  // namespace velmar::composition::testing
