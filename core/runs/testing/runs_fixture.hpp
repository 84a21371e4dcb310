/*
 * Builds candle datasets and graph parts in memory, so that a test needs no file or import. A
 * dataset gets a manifest that agrees with its candles, and the node and edge helpers fill in the
 * fields a test seldom cares about.
 */
#pragma once
// Fixtures of the run-kind tests: small datasets built in memory.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "datasets/dataset.hpp"
#include "strategy/graph_document.hpp"
#include "support/json.hpp"

namespace velmar::runs::testing {

inline constexpr std::int64_t kDayMillis = 86'400'000;
// 2024-03-01 00:00 UTC.
inline constexpr std::int64_t kMarch1 = 1'709'251'200'000;

// `count` candles `interval_seconds` apart from `first_open`, with the given closes (or 100, 101, ...)
// and open = previous close.
inline datasets::Dataset make_dataset(std::size_t count, std::int64_t first_open = kMarch1,
                                      std::uint32_t interval_seconds = 86'400, std::vector<double> closes = {}) {
  datasets::Dataset d;
  d.manifest.id = std::string(64, 'a');
  d.manifest.content_sha256 = std::string(64, 'b');
  d.manifest.file_name = "fixture.csv";
  d.manifest.spec = {"BTCUSDT", "Example Exchange", "BTC", "USDT", interval_seconds,
                     datasets::TimestampFormat::unix_millis, "unit test"};
  d.manifest.rows = count;
  d.manifest.first_timestamp = first_open;
  // The casts to 64 bits come before the multiplication, so long fixtures do not overflow. The
  // formula assumes at least one candle.
  d.manifest.last_timestamp = first_open + static_cast<std::int64_t>(count - 1) * interval_seconds * 1000;
  for (std::size_t i = 0; i < count; ++i) {
    // Closes may be shorter than the count: with one close given, candle 1 falls back to 101.
    const double close = i < closes.size() ? closes[i] : 100.0 + static_cast<double>(i);
    // The first candle has no predecessor and opens at its own close. By default candle 1 opens at
    // 100, closes at 101, and spans 99 to 102.
    const double open = i == 0 ? close : d.candles.back().close;
    d.candles.push_back({first_open + static_cast<std::int64_t>(i) * interval_seconds * 1000, open,
                         std::max(open, close) + 1, std::min(open, close) - 1, close, 10});
  }
  return d;
}

inline strategy::GraphNode node(std::string id, std::string kind, support::Json params = support::Json::object()) {
  return strategy::GraphNode{std::move(id), std::move(kind), 0, 0, std::move(params)};
}
// An edge from `from`'s "value" output into `to`'s `port`.
inline strategy::GraphEdge edge(const std::string& from, const std::string& to, const std::string& port) {
  // The id spells out both ends, as in "rsi->oversold.series", so edges into different ports get
  // different ids.
  return strategy::GraphEdge{from + "->" + to + "." + port, from, "value", to, port};
}

}  // namespace velmar::runs::testing
