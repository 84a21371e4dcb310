#pragma once
// Candles: open, high, low, close and volume per candle of one alignment, in a price unit.
//   Candles c{Unit::price("USD"), axis, open, high, low, close, volume, 0};
//   Series closes = c.closes();
#include <cstddef>

#include "composition/series.hpp"

namespace velmar::composition {

struct Candles {
  Unit unit = Unit::price("");
  Alignment alignment;
  Observations open;
  Observations high;
  Observations low;
  Observations close;
  Observations volume;
  std::size_t warmup = 0;

  // List lengths, the closes as a series, the price unit, then each candle in order; the lists'
  // shared buffers remember candles that passed, so copies are not checked candle by candle again.
  [[nodiscard]] Result<void> check() const;
  // A series with the candles' unit, alignment, warmup and closes.
  [[nodiscard]] Series closes() const;

  friend bool operator==(const Candles&, const Candles&) = default;
};

}  // namespace velmar::composition
