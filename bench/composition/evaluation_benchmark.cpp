// Kernels over 100,000 hourly candles through execute_definition, and a typical strategy plan
// (RSI, SMA, a comparison, a crossing and an AND) through evaluate_plan.
#include <benchmark/benchmark.h>

#include <cmath>

#include "composition/official_definitions.hpp"
#include "composition/plan_evaluation.hpp"

namespace velmar::composition {
namespace {

constexpr std::size_t kCandles = 100'000;

Series random_walk() {
  std::vector<std::int64_t> times(kCandles);
  std::vector<double> closes(kCandles);
  std::uint64_t state = 42;
  double close = 100.0;
  for (std::size_t i = 0; i < kCandles; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    close *= 1.0 + (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) * 0.02;
    closes[i] = close;
    times[i] = static_cast<std::int64_t>(i) * 3'600'000;
  }
  MarketContext market{"BTCUSD", "exchange", "USD", "UTC", "24x7", "continuous", 3600};
  return Series{Unit::price("USD"), Alignment(market, std::move(times)), Observations(std::move(closes)), 0};
}

const Registry& registry() {
  static const Registry built = build_registry().value();
  return built;
}

// Nanoseconds per candle, from the time of each iteration.
void report_per_candle(benchmark::State& state) {
  state.counters["ns_per_candle"] =
      benchmark::Counter(static_cast<double>(kCandles) * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void run_definition(benchmark::State& state, const char* kind, const char* port, NodeValue input, ParamValues params) {
  NodeInputs inputs = {{port, std::move(input)}};
  for (auto _ : state) {
    auto result = execute_definition(registry(), kind, inputs, params);
    if (!result) state.SkipWithError(result.error().display().c_str());
    benchmark::DoNotOptimize(result);
  }
  report_per_candle(state);
}

void BM_Ema14(benchmark::State& state) {
  run_definition(state, "official.ema@1", "series", random_walk(), {{"period", 14}});
}
void BM_Sma20(benchmark::State& state) {
  run_definition(state, "official.sma@1", "series", random_walk(), {{"period", 20}});
}
void BM_Rsi14(benchmark::State& state) {
  run_definition(state, "official.rsi@1", "series", random_walk(), {{"period", 14}});
}
void BM_Wma1000(benchmark::State& state) {
  run_definition(state, "official.wma@1", "series", random_walk(), {{"period", 1000}});
}
void BM_WindowStdev1000(benchmark::State& state) {
  run_definition(state, "math.window_stdev@1", "window", Windows{random_walk(), 1000}, {});
}

NodeInstance node(std::string id, std::string kind, std::map<std::string, std::string, std::less<>> inputs,
                  ParamValues params) {
  return NodeInstance{std::move(id), std::move(kind), std::move(inputs), std::move(params)};
}

void BM_StrategyPlan(benchmark::State& state) {
  std::vector<NodeInstance> graph = {
      node("close", "official.price_series@1", {}, {}),
      node("rsi", "official.rsi@1", {{"series", "close"}}, {{"period", 14}}),
      node("sma", "official.sma@1", {{"series", "close"}}, {{"period", 20}}),
      node("oversold", "official.compare_level@1", {{"series", "rsi"}}, {{"level", 30}, {"operator", "lt"}}),
      node("up", "official.cross_above@1", {{"left", "close"}, {"right", "sma"}}, {}),
      node("entry", "official.and@1", {{"left", "oversold"}, {"right", "up"}}, {}),
  };
  ExecutionPlan plan = resolve_graph(registry(), graph, true, {{"close", NodeValue(random_walk())}}).value();
  for (auto _ : state) {
    state.PauseTiming();
    ExecutionPlan copy = plan;
    state.ResumeTiming();
    auto values = evaluate_plan(std::move(copy));
    if (!values) state.SkipWithError(values.error().display().c_str());
    benchmark::DoNotOptimize(values);
  }
  report_per_candle(state);
}

BENCHMARK(BM_Ema14)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sma20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rsi14)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Wma1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowStdev1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrategyPlan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::composition
