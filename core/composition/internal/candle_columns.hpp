#pragma once
// Raw views of the five candle lists, for kernels that walk the candles once.
//   CandleColumns c(candles);
//   double tr;
//   if (c.true_range(i, true, tr)) ...
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "composition/candles.hpp"
#include "composition/internal/lanes.hpp"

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

  // The first candle from i on that is not known, or size: `known` of eight candles at a time.
  [[nodiscard]] std::size_t first_unknown(std::size_t i) const {
    constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101ULL;
    constexpr std::uint64_t kHighs = 0x8080'8080'8080'8080ULL;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t all = word(open_known, i) & word(high_known, i) & word(low_known, i) & word(close_known, i) &
                          word(volume_known, i);
      // The lowest flagged byte is the first zero one: a borrow only runs up from a zero byte.
      std::uint64_t zero = (all - kOnes) & ~all & kHighs;
      if (zero != 0) return i + static_cast<std::size_t>(__builtin_ctzll(zero)) / 8;
    }
    while (i < size && known(i)) ++i;
    return i;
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
  [[nodiscard]] double true_range_after(std::size_t i) const { return true_ranges_after<double>(i); }

  // true_range_after of the lane_count<V> candles from i > 0, one in each lane of V (or in a
  // double): max(max(high - low, |high - pc|), |low - pc|), with std::max's ties.
  template <class V>
  [[nodiscard]] V true_ranges_after(std::size_t i) const {
    V h = load<V>(high + i);
    V l = load<V>(low + i);
    V pc = load<V>(close + i - 1);
    return larger(larger(h - l, magnitude(h - pc)), magnitude(l - pc));
  }

  // (high + low) / 2 of the lane_count<V> candles from i, one in each lane of V (or in a double).
  template <class V>
  [[nodiscard]] V midpoints(std::size_t i) const {
    return (load<V>(high + i) + load<V>(low + i)) * 0.5;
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

 private:
  // Eight bytes from i, the first in the lowest.
  static std::uint64_t word(const std::uint8_t* bytes, std::size_t i) {
    std::uint64_t w;
    std::memcpy(&w, bytes + i, sizeof w);
    return w;
  }
  // std::max and std::abs, for doubles and vectors.
  template <class V>
  static V larger(V a, V b) {
    return a < b ? b : a;
  }
  static double magnitude(double x) { return std::abs(x); }
  template <class V>
  static V magnitude(V v) {
    return abs(v);
  }
};

}  // namespace velmar::composition::internal
