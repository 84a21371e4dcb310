// What a backtest report measures of one run over 100,000 bars: the metrics, the analysis (with its
// buy-and-hold simulation) and the analysis written as JSON.
#include <benchmark/benchmark.h>

#include "bench/simulation/market.hpp"
#include "simulation/analysis.hpp"
#include "simulation/metrics.hpp"

namespace velmar::simulation {
namespace {

SimulationResult all_rules_run(const bench::Market& m) {
  auto r = simulate_long_trades(m.all_rules());
  return r ? std::move(*r) : SimulationResult{};
}

void BM_ComputeMetrics100kBars(benchmark::State& state) {
  const bench::Market m;
  const SimulationResult run = all_rules_run(m);
  for (auto _ : state) benchmark::DoNotOptimize(compute_metrics(run));
}
BENCHMARK(BM_ComputeMetrics100kBars)->Unit(benchmark::kMillisecond);

void BM_AnalyzeRun100kBars(benchmark::State& state) {
  const bench::Market m;
  const SimulationResult run = all_rules_run(m);
  for (auto _ : state) {
    benchmark::DoNotOptimize(analyze_run(run, m.bars, m.times, bench::kIntervalSeconds, 0.1, 0.05));
  }
}
BENCHMARK(BM_AnalyzeRun100kBars)->Unit(benchmark::kMillisecond);

void BM_AnalysisToValue100kBars(benchmark::State& state) {
  const bench::Market m;
  const Analysis analysis = analyze_run(all_rules_run(m), m.bars, m.times, bench::kIntervalSeconds, 0.1, 0.05);
  for (auto _ : state) benchmark::DoNotOptimize(analysis.to_value());
}
BENCHMARK(BM_AnalysisToValue100kBars)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::simulation
