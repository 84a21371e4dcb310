#pragma once
// Fixtures of graph checking: the official registry, and complete price data on a test axis.
//   Registry registry = official_registry();
//   BoundValues bound = {{"price", closes_on(test_axis(48))}};
#include "composition/official_definitions.hpp"
#include "composition/testing/candle_fixture.hpp"

namespace velmar::composition::testing {

inline Registry official_registry() { return build_registry().value(); }

// Known closes 100 to 106, repeating, in the market's currency.
inline Series closes_on(const Alignment& axis) {
  std::vector<double> values;
  values.reserve(axis.size());
  for (std::size_t i = 0; i < axis.size(); ++i) values.push_back(100 + static_cast<double>(i % 7));
  return Series{Unit::price(axis.market().currency), axis, Observations(std::move(values)), 0};
}

// One flat candle per close of closes_on.
inline Candles flat_candles_on(const Alignment& axis) {
  const Series closes = closes_on(axis);
  Bars bars;
  bars.reserve(axis.size());
  for (double close : closes.values.values()) bars.push_back(flat_bar(close));
  return candles_on(axis, bars);
}

}  // namespace velmar::composition::testing
