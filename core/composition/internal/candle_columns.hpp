#pragma once
// Raw views of the five candle lists, for kernels that walk the candles once.
//   CandleColumns c(candles);
//   double tr;
//   if (c.true_range(i, true, tr)) ...
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "composition/candles.hpp"

namespace velmar::composition::internal {

struct CandleColumns {
  explicit CandleColumns(const Candles& c)
      : size(c.close.size()),
        open(c.open.values().data()),
        high(c.high.values().data()),
        low(c.low.values().data()),
        close(c.close.values().data()),
        volume(c.volume.values().data()),
        open_known(c.open.known().data()),
        high_known(c.high.known().data()),
        low_known(c.low.known().data()),
        close_known(c.close.known().data()),
        volume_known(c.volume.known().data()) {}

  // True where all five observations of candle i are known.
  [[nodiscard]] bool known(std::size_t i) const {
    return (open_known[i] & high_known[i] & low_known[i] & close_known[i] & volume_known[i]) != 0;
  }

  // The true range of candle i against the previous close; without one, the candle's own range
  // when `own_range_first`. False where it is unknown.
  [[nodiscard]] bool true_range(std::size_t i, bool own_range_first, double& out) const {
    if (!known(i)) return false;
    double range = high[i] - low[i];
    if (i > 0 && close_known[i - 1]) {
      out = true_range_after(i);
      return true;
    }
    out = range;
    return own_range_first;
  }

  // The true range of candle i > 0 against the previous close, as true_range gives it where that
  // close is known; without branches, for loops over every candle.
  [[nodiscard]] double true_range_after(std::size_t i) const {
    double pc = close[i - 1];
    return std::max(std::max(high[i] - low[i], std::abs(high[i] - pc)), std::abs(low[i] - pc));
  }

  std::size_t size;
  const double* open;
  const double* high;
  const double* low;
  const double* close;
  const double* volume;
  const std::uint8_t* open_known;
  const std::uint8_t* high_known;
  const std::uint8_t* low_known;
  const std::uint8_t* close_known;
  const std::uint8_t* volume_known;
};

}  // namespace velmar::composition::internal
