#pragma once
// Test candles on the hourly USD test market: one row per candle, none for a missing candle.
//   Candles c = candles_of({Bar{10, 12, 9, 11, 5}, std::nullopt});
//   NodeInputs in = candle_inputs(c);
#include <optional>
#include <vector>

#include "composition/testing/series_fixture.hpp"

namespace velmar::composition::testing {

struct Bar {
  double open;
  double high;
  double low;
  double close;
  double volume;
};

using Bars = std::vector<std::optional<Bar>>;

inline Candles candles_on(const Alignment& axis, const Bars& bars) {
  Candles c{Unit::price("USD"), axis, {}, {}, {}, {}, {}, 0};
  for (const auto& bar : bars) {
    c.open.push_back(bar ? std::optional(bar->open) : std::nullopt);
    c.high.push_back(bar ? std::optional(bar->high) : std::nullopt);
    c.low.push_back(bar ? std::optional(bar->low) : std::nullopt);
    c.close.push_back(bar ? std::optional(bar->close) : std::nullopt);
    c.volume.push_back(bar ? std::optional(bar->volume) : std::nullopt);
  }
  return c;
}

inline Candles candles_of(const Bars& bars, std::uint32_t interval_seconds = 3600) {
  return candles_on(test_axis(bars.size(), interval_seconds), bars);
}

// A candle whose high, low and close all equal `price`.
inline Bar flat_bar(double price, double volume = 1) { return {price, price, price, price, volume}; }

inline NodeInputs candle_inputs(Candles candles) { return {{"candles", NodeValue(std::move(candles))}}; }

}  // namespace velmar::composition::testing
