#pragma once
// One World data series handed to a strategy run: its dated observations and how far its
// source was collected.
//   WorldSeriesInput input{{{monday_ms, 4.21}, {tuesday_ms, 4.25}}, collected_ms};
#include <cstdint>
#include <vector>

namespace velmar::composition {

struct WorldPoint {
  // Unix milliseconds UTC.
  std::int64_t time = 0;
  double value = 0;
  friend bool operator==(const WorldPoint&, const WorldPoint&) = default;
};

struct WorldSeriesInput {
  // In the order given.
  std::vector<WorldPoint> points;
  // Unix milliseconds up to which the source was collected; later candles see no value.
  std::int64_t known_until = 0;
  friend bool operator==(const WorldSeriesInput&, const WorldSeriesInput&) = default;
};

}  // namespace velmar::composition
