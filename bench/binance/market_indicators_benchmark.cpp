// The work of one market_indicators call without the dispatcher: eight indicator requests read
// from their JSON and evaluated over 10,000 closes through the node kinds (a registry built for
// the call), then the answer written as JSON (14 lines of 10,000 values, on several threads: the
// figure is wall-clock time); and the evaluation alone.
#include <benchmark/benchmark.h>

#include <cmath>

#include "binance/chart_indicators.hpp"
#include "binance/market_records.hpp"
#include "support/json_reader.hpp"

namespace velmar::binance {
namespace {

constexpr std::size_t kCandles = 10'000;

struct Chart {
  std::vector<std::int64_t> open_times;
  std::vector<double> closes;
  support::Json requests;
};

const Chart& chart() {
  static const Chart chart = [] {
    Chart c;
    for (std::size_t i = 0; i < kCandles; ++i) {
      c.open_times.push_back(1'704'067'200'000 + static_cast<std::int64_t>(i) * 3'600'000);
      c.closes.push_back(40'000 + 500 * std::sin(static_cast<double>(i) / 40) + static_cast<double>(i % 17));
    }
    c.requests = *support::parse_json(
        R"([{"kind":"sma","period":20},{"kind":"ema","period":50},{"kind":"bollinger","period":20,"deviations":2},)"
        R"(["rsi",14],["macd",12,26,9],{"kind":"sma","period":200},{"kind":"ema","period":200},)"
        R"(["bollinger",50,2.5]])");
    return c;
  }();
  return chart;
}

support::Result<std::vector<IndicatorResult>> evaluate(benchmark::State& state) {
  const Chart& c = chart();
  auto requests = read_indicator_requests(c.requests);
  if (!requests) state.SkipWithError(requests.error().message.c_str());
  auto results = chart_indicators(c.open_times, c.closes, 3600, "USDT", *requests);
  if (!results) state.SkipWithError(results.error().display().c_str());
  return results;
}

void BM_MarketIndicators8Over10000Closes(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto results = evaluate(state);
    auto text = indicator_results_json(*results);
    if (!text) state.SkipWithError("unwritable");
    bytes = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCandles * 8));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MarketIndicators8Over10000Closes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChartIndicatorsEvaluationOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(evaluate(state));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCandles * 8));
}
BENCHMARK(BM_ChartIndicatorsEvaluationOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::binance
