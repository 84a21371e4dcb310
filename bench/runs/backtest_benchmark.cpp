// The backtest of an RSI and SMA strategy with a stop, a target and a trailing stop over
// 100,000 one-minute candles, with and without a 20 % out-of-sample part, and the compact
// canonical bytes and SHA-256 of its report.
#include <benchmark/benchmark.h>

#include "datasets/csv_import.hpp"
#include "runs/backtest_report.hpp"
#include "runs/testing/backtest_fixture.hpp"
#include "support/digest.hpp"

namespace velmar::runs {
namespace {

// Times a backtest from end to end, its compilation alone, and the writing and hashing of its
// report. All of them take the same candles and strategy from function-level statics, built on
// first use and then handed out by reference. The two backtest benchmarks differ only in the
// holdout percentage they pass to a common loop, so the gap between their times is the cost of the
// out-of-sample part.
constexpr int kCandles = 100'000;

const datasets::Dataset& minute_dataset() {
  // The interval of 60 seconds is given twice, to the generator and to the import, and the two
  // must match. 100,000 such candles span a little over 69 days.
  static const datasets::Dataset dataset =
      datasets::import_csv(testing::swinging_csv(kCandles, 60), "minutes.csv",
                           {"BTCUSDT", "Example Exchange", "BTC", "USDT", 60, datasets::TimestampFormat::unix_millis,
                            "benchmark"})
          .value();
  return dataset;
}

const strategy::GraphDocument& strategy() {
  static const strategy::GraphDocument graph =
      testing::rsi_sma_strategy({{"stop_loss_pct", 1.5}, {"take_profit_pct", 3}, {"trailing_stop_pct", 1}}).graph();
  return graph;
}

// holdout_pct is a percentage, so a fifth of the data is 20, not 0.2.
strategy::BacktestSettings settings(double holdout_pct) { return {10'000, 0.1, 0.05, holdout_pct, std::nullopt, std::nullopt}; }

void run_backtest(benchmark::State& state, double holdout_pct) {
  const datasets::Dataset& dataset = minute_dataset();
  for (auto _ : state) {
    auto report = backtest_dataset(strategy(), dataset, settings(holdout_pct), nullptr, nullptr);
    if (!report) state.SkipWithError(report.error().display().c_str());
    benchmark::DoNotOptimize(report);
  }
}

void BM_BacktestDataset(benchmark::State& state) { run_backtest(state, 0); }
void BM_BacktestDatasetHoldout20(benchmark::State& state) { run_backtest(state, 20); }

// The compilation alone: graph checks, evaluation and the per-bar conditions.
void BM_CompileBacktest(benchmark::State& state) {
  const datasets::Dataset& dataset = minute_dataset();
  for (auto _ : state) {
    auto compiled = compile_backtest(strategy(), dataset, nullptr);
    if (!compiled) state.SkipWithError(compiled.error().display().c_str());
    benchmark::DoNotOptimize(compiled);
  }
}

void BM_ReportBytesAndDigest(benchmark::State& state) {
  // The backtest runs once up front; the loop then repeats only the serialising and the digest.
  const BacktestReport report = backtest_dataset(strategy(), minute_dataset(), settings(0), nullptr, nullptr).value();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = report.to_bytes();
    // The report does not change between iterations, so the size kept from the last one stands for
    // them all.
    bytes = text->size();
    benchmark::DoNotOptimize(support::sha256_hex(*text));
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_BacktestDataset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BacktestDatasetHoldout20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileBacktest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportBytesAndDigest)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::runs
