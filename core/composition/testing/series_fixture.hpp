/*
 * Builds series from plain optionals and turns results back into optionals, so a test can state
 * inputs and expectations in one form. An axis made here fixes the market and spacing, and the
 * series helpers put values on it.
 */
#pragma once
// Test values: series on an hourly USD market from a chosen open time, and
// their observations as optionals for comparison.
//   Series closes = series_of({1, 2, std::nullopt});
//   EXPECT_EQ(observed(result), (Observed{std::nullopt, 1.5, 2}));
#include <cstdint>
#include <optional>
#include <vector>

#include "composition/node_value.hpp"

namespace velmar::composition::testing {

using Observed = std::vector<std::optional<double>>;

inline MarketContext test_market(std::uint32_t interval_seconds = 3600) {
  return {"BTCUSD", "exchange", "USD", "UTC", "24x7", "continuous", interval_seconds};
}

inline Alignment test_axis(std::size_t n, std::uint32_t interval_seconds = 3600, std::int64_t first_open = 0) {
  std::vector<std::int64_t> times(n);
  // Signed 64-bit arithmetic also allows a first_open before 1970. At 3600 seconds, index 2 opens
  // 7,200,000 ms after first_open.
  for (std::size_t i = 0; i < n; ++i) times[i] = first_open + static_cast<std::int64_t>(i) * interval_seconds * 1000;
  return Alignment(test_market(interval_seconds), std::move(times));
}

// Pass one entry per timestamp of the axis; a nullopt stands for an unknown value.
inline Series series_on(const Alignment& axis, const Observed& values, Unit unit = Unit::price("USD")) {
  return Series{std::move(unit), axis, Observations::from(values), 0};
}

inline Series series_of(const Observed& values, Unit unit = Unit::price("USD")) {
  return series_on(test_axis(values.size()), values, std::move(unit));
}

inline Observed observed(const Observations& values) {
  Observed out;
  for (std::size_t i = 0; i < values.size(); ++i) out.push_back(values.at(i));
  return out;
}

// Tries series, then windows, and takes what is left as candles. For candles just the closes are
// returned, so a comparison does not notice other fields.
inline Observed observed(const NodeValue& value) {
  if (const Series* s = value.series()) return observed(s->values);
  if (const Windows* w = value.windows()) return observed(w->series.values);
  return observed(value.candles()->close);
}

}  // namespace velmar::composition::testing
