// Kernels over 100,000 hourly candles through execute_definition, and a typical strategy plan
// (RSI, SMA, a comparison, a crossing and an AND) through evaluate_plan.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "composition/official_definitions.hpp"
#include "composition/plan_evaluation.hpp"

namespace velmar::composition {
namespace {

constexpr std::size_t kCandles = 100'000;

// The generator starts from a fixed state, so each call returns the same series and figures from
// separate benchmarks rest on equal input.
Series random_walk() {
  std::vector<std::int64_t> times(kCandles);
  std::vector<double> closes(kCandles);
  std::uint64_t state = 42;
  double close = 100.0;
  for (std::size_t i = 0; i < kCandles; ++i) {
    // The unsigned multiplication is meant to wrap modulo 2^64; a signed type would make the
    // overflow undefined.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the top 53 bits, which a double holds exactly, and dividing by 2^53 gives a
    // fraction in [0, 1). Centred and scaled, it moves the close by at most 1%: a fraction of 0.75
    // takes 100 to 100.5. The factor never falls below 0.99, so the close stays positive.
    close *= 1.0 + (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) * 0.02;
    closes[i] = close;
    // Times are in milliseconds while the market's last field gives the same hour as 3600 seconds;
    // change the two together.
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
  // Scaling the count by 1e-9 makes the inverted rate read directly in nanoseconds: 1 ms per
  // iteration is 0.001 / 0.0001 = 10.
  state.counters["ns_per_candle"] =
      benchmark::Counter(static_cast<double>(kCandles) * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// `port` must be the input name that the kind declares. The input is moved into the map once,
// before the loop, and each iteration evaluates the same map.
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
  // The window length travels with the input here, so the parameters stay empty.
  run_definition(state, "math.window_stdev@1", "window", Windows{random_walk(), 1000}, {});
}

// Plain loops of the same indicators over the same closes, as a C library writes them (plain sums,
// no unknowns, no checks): the floor that the evaluated kinds are compared with in the same run.
void run_reference(benchmark::State& state, void (*loop)(const std::vector<double>&, std::vector<double>&)) {
  // The closes are copied to a plain vector and the output is allocated before the loop, so the
  // reference time holds neither allocation nor setup.
  Series walk = random_walk();
  std::vector<double> closes(walk.values.values().begin(), walk.values.values().end());
  std::vector<double> out(kCandles);
  for (auto _ : state) {
    loop(closes, out);
    benchmark::DoNotOptimize(out.data());
    // Together with the escaped data pointer, this forces the stores into `out` to happen in each
    // iteration.
    benchmark::ClobberMemory();
  }
  report_per_candle(state);
}

// The plain mean of the first 14 closes seeds the average at index 13, and each later close moves
// it by k = 2/15 of the gap: from 100, a close of 107.5 gives 101.
void reference_ema(const std::vector<double>& x, std::vector<double>& out) {
  constexpr std::size_t p = 14;
  double k = 2.0 / (p + 1.0);
  double m = 0.0;
  for (std::size_t i = 0; i < p; ++i) m += x[i];
  m /= p;
  out[p - 1] = m;
  for (std::size_t i = p; i < x.size(); ++i) out[i] = m = (x[i] - m) * k + m;
}

void reference_sma(const std::vector<double>& x, std::vector<double>& out) {
  constexpr std::size_t p = 20;
  double total = 0.0;
  // The total starts with 19 closes, one short of the window. Each step below adds the newest,
  // writes the mean, then drops the oldest, so index 19 removes x[0] and leaves 19 again.
  for (std::size_t i = 0; i + 1 < p; ++i) total += x[i];
  for (std::size_t i = p - 1; i < x.size(); ++i) {
    total += x[i];
    out[i] = total / p;
    total -= x[i + 1 - p];
  }
}

void reference_rsi(const std::vector<double>& x, std::vector<double>& out) {
  constexpr std::size_t p = 14;
  double gain = 0.0;
  double loss = 0.0;
  // Fourteen changes need fifteen closes, so the seed reads x[0] to x[14].
  for (std::size_t i = 1; i <= p; ++i) {
    double d = x[i] - x[i - 1];
    if (d > 0) {
      gain += d;
    } else {
      // Here d is zero or negative, so subtracting it keeps the loss a non-negative size.
      loss -= d;
    }
  }
  gain /= p;
  loss /= p;
  for (std::size_t i = p + 1; i < x.size(); ++i) {
    double d = x[i] - x[i - 1];
    // The old average weighs 13 parts and the new change one: an average gain of 1 followed by a
    // rise of 15 becomes (13 + 15) / 14 = 2.
    gain = (gain * (p - 1) + (d > 0 ? d : 0.0)) / p;
    loss = (loss * (p - 1) + (d < 0 ? -d : 0.0)) / p;
    double total = gain + loss;
    // Dividing by the sum avoids a division by a zero loss. Gains of 3 against losses of 1 give
    // 75, and a series with no movement gives 50.
    out[i] = total != 0.0 ? 100.0 * gain / total : 50.0;
  }
}

void BM_ReferenceEma14(benchmark::State& state) { run_reference(state, reference_ema); }
void BM_ReferenceSma20(benchmark::State& state) { run_reference(state, reference_sma); }
void BM_ReferenceRsi14(benchmark::State& state) { run_reference(state, reference_rsi); }

NodeInstance node(std::string id, std::string kind, std::map<std::string, std::string, std::less<>> inputs,
                  ParamValues params) {
  return NodeInstance{std::move(id), std::move(kind), std::move(inputs), std::move(params)};
}

void BM_StrategyPlan(benchmark::State& state) {
  // Each input map leads from a port to the id of the node that feeds it. The entry holds where
  // RSI is below 30 and the close crosses above its SMA on the same candle.
  std::vector<NodeInstance> graph = {
      node("close", "official.price_series@1", {}, {}),
      node("rsi", "official.rsi@1", {{"series", "close"}}, {{"period", 14}}),
      node("sma", "official.sma@1", {{"series", "close"}}, {{"period", 20}}),
      node("oversold", "official.compare_level@1", {{"series", "rsi"}}, {{"level", 30}, {"operator", "lt"}}),
      node("up", "official.cross_above@1", {{"left", "close"}, {"right", "sma"}}, {}),
      node("entry", "official.and@1", {{"left", "oversold"}, {"right", "up"}}, {}),
  };
  // The graph is resolved once, outside the loop, with the walk bound to the node id "close"; only
  // evaluation is measured.
  ExecutionPlan plan = resolve_graph(registry(), graph, true, {{"close", NodeValue(random_walk())}}).value();
  for (auto _ : state) {
    state.PauseTiming();
    // evaluate_plan is given the plan by move, so each iteration needs its own copy, made while
    // the timer is paused.
    ExecutionPlan copy = plan;
    state.ResumeTiming();
    auto values = evaluate_plan(std::move(copy));
    if (!values) state.SkipWithError(values.error().display().c_str());
    benchmark::DoNotOptimize(values);
  }
  // The figure covers the whole plan for one candle, not a single node.
  report_per_candle(state);
}

BENCHMARK(BM_Ema14)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceEma14)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sma20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceSma20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rsi14)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceRsi14)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Wma1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowStdev1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrategyPlan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::composition
