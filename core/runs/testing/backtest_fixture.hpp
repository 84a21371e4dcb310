#pragma once
// Fixtures of the backtest tests and benchmarks: strategy graphs built node by node, and
// oscillating candles so that an RSI strategy trades.
//   GraphBuilder g;
//   g.node("price", "official.price_series@1").node("rsi", "official.rsi@1", {{"period", 14}}).edge("price", "rsi", "series");
//   GraphDocument graph = g.graph();
#include <cmath>
#include <cstdint>
#include <string>

#include "datasets/dataset.hpp"
#include "strategy/graph_document.hpp"
#include "support/json.hpp"

namespace velmar::runs::testing {

class GraphBuilder {
 public:
  GraphBuilder& node(std::string id, std::string kind, support::Json params = support::Json::object()) {
    graph_.nodes.push_back(strategy::GraphNode{std::move(id), std::move(kind), 0, 0, std::move(params)});
    return *this;
  }
  GraphBuilder& edge(std::string from, std::string to, std::string port, std::string from_port = "value") {
    graph_.edges.push_back(
        strategy::GraphEdge{"e" + std::to_string(graph_.edges.size()), std::move(from), std::move(from_port), std::move(to),
                  std::move(port)});
    return *this;
  }
  [[nodiscard]] const strategy::GraphDocument& graph() const { return graph_; }

 private:
  strategy::GraphDocument graph_;
};

// Price -> RSI(14) below 30 enters; price above its SMA(20) exits (without_exit: no Long exit).
inline GraphBuilder rsi_sma_strategy(support::Json entry_params = support::Json::object(), bool with_exit = true) {
  GraphBuilder g;
  g.node("price", "official.price_series@1")
      .node("rsi", "official.rsi@1", {{"period", 14}})
      .node("oversold", "official.compare_level@1", {{"operator", "lt"}, {"level", 30}})
      .node("entry", "strategy.long_entry@1", std::move(entry_params))
      .edge("price", "rsi", "series")
      .edge("rsi", "oversold", "series")
      .edge("oversold", "entry", "signal");
  if (with_exit)
    g.node("sma", "official.sma@1", {{"period", 20}})
        .node("above", "official.compare@1", {{"operator", "gt"}})
        .node("exit", "strategy.long_exit@1")
        .edge("price", "sma", "series")
        .edge("price", "above", "left")
        .edge("sma", "above", "right")
        .edge("above", "exit", "signal");
  return g;
}

// A CSV of `rows` candles from open time 0, `interval_seconds` apart, whose closes swing around
// 100 so that RSI crosses its levels.
inline std::string swinging_csv(int rows, std::int64_t interval_seconds) {
  std::string out = "timestamp,open,high,low,close,volume\n";
  double previous = 100;
  for (int i = 0; i < rows; ++i) {
    const double close = std::round((100 + 8 * std::sin(i / 6.0) + 3 * std::sin(i / 1.7)) * 100) / 100;
    const double high = std::max(previous, close) + 0.5;
    const double low = std::min(previous, close) - 0.5;
    out += std::to_string(std::int64_t{i} * interval_seconds * 1000) + "," + std::to_string(previous) + "," +
           std::to_string(high) + "," + std::to_string(low) + "," + std::to_string(close) + ",10\n";
    previous = close;
  }
  return out;
}

// The 100,000 one-minute candles and the strategy of the backtest command's benchmark: RSI(14) below
// 30 enters, price above its SMA(20) exits, with a stop, a target and a trailing stop.
inline constexpr int kBenchmarkCandles = 100'000;
inline datasets::ImportSpec benchmark_spec() {
  return {"BTCUSDT", "Example Exchange", "BTC", "USDT", 60, datasets::TimestampFormat::unix_millis, "benchmark"};
}
inline std::string benchmark_csv() { return swinging_csv(kBenchmarkCandles, 60); }
inline strategy::GraphDocument benchmark_strategy() {
  return rsi_sma_strategy({{"stop_loss_pct", 1.5}, {"take_profit_pct", 3}, {"trailing_stop_pct", 1}}).graph();
}

}  // namespace velmar::runs::testing
