#pragma once
// Fixtures shared by the tests and benchmarks of graph checking: a registry of the base,
// timeframe, arithmetic and World series kinds, a candle source and series on a chosen axis.
#include <cstdint>
#include <string>
#include <vector>

#include "composition/arithmetic_kinds.hpp"
#include "composition/base_kinds.hpp"
#include "composition/candles.hpp"
#include "composition/definition_builders.hpp"
#include "composition/registry.hpp"
#include "composition/world_series.hpp"

namespace velmar::composition::testing {

// `test.candles@1`: a candle source on the sample instruments, as a candle table declares one.
inline Definition candle_source_kind() {
  Definition d = primitive_definition("test.candles@1", "Candles", {}, Shape::candles,
                                      Body{Primitive(Operation::sample_candles)}, "Candles.", "ALPHA -> candles");
  d.output.unit = UnitRule::price();
  d.params = {ParamSpec{"instrument", "Sample instrument",
                        ChoiceParam{"SAMPLE:ALPHA", same_label_choices({"SAMPLE:ALPHA", "SAMPLE:BETA"})}}};
  return d;
}

// `test.close@1`: the closes of candles.
inline Definition candle_close_kind() {
  return primitive_definition("test.close@1", "Close", {variable_port("candles", Shape::candles)}, Shape::series,
                              Body{Primitive(CandleOp::field)}, "Close.", "candles -> closes");
}

inline std::vector<Definition> checked_kinds() {
  std::vector<Definition> all = base_definitions();
  for (auto part : {timeframe_definitions(), arithmetic_definitions(), world_series_definition()}) {
    all.insert(all.end(), part.begin(), part.end());
  }
  all.push_back(candle_source_kind());
  all.push_back(candle_close_kind());
  return all;
}

inline Registry checked_registry() { return index_definitions(checked_kinds()).value(); }

inline MarketContext usd_market(std::uint32_t interval_seconds = 3'600, std::string symbol = "BTCUSD") {
  return {std::move(symbol), "exchange", "USD", "UTC", "24x7", "continuous", interval_seconds};
}

// `count` candle open times from `first`, one interval apart.
inline Alignment axis(std::size_t count, MarketContext market = usd_market(), std::int64_t first = 0) {
  std::vector<std::int64_t> times;
  times.reserve(count);
  const std::int64_t step = std::int64_t{market.interval_seconds} * 1000;
  for (std::size_t i = 0; i < count; ++i) times.push_back(first + static_cast<std::int64_t>(i) * step);
  return Alignment(std::move(market), std::move(times));
}

inline Series closes_on(const Alignment& alignment, double first = 100) {
  std::vector<double> values;
  for (std::size_t i = 0; i < alignment.size(); ++i) values.push_back(first + static_cast<double>(i % 7));
  return Series{Unit::price(alignment.market().currency), alignment, Observations(std::move(values)), 0};
}

inline Candles candles_on(const Alignment& alignment) {
  Series close = closes_on(alignment);
  Observations volume(std::vector<double>(alignment.size(), 1.0));
  return Candles{close.unit, alignment, close.values, close.values, close.values, close.values, volume, 0};
}

}  // namespace velmar::composition::testing
