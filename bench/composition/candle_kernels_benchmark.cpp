// The candle kernels, the window kernels of the indicators and `build_registry` over 100,000
// candles. The "per_candle" counter is the time per candle; window kernels also report the time
// per candle and window element ("per_element").
#include <benchmark/benchmark.h>

#include "composition/testing/candle_walk.hpp"
#include "composition/candle_evaluation.hpp"
#include "composition/candle_kernels.hpp"
#include "composition/candle_trend_kernels.hpp"
#include "composition/official_definitions.hpp"
#include "composition/series_kernels.hpp"

namespace velmar::composition {
namespace {

using testing::kCandles;

// The walk is built on the first call and kept for the whole run, so the kernels here all read the
// same candles. run() calls this before its loop, which keeps the building out of the measured
// time.
const Candles& candles() {
  static const Candles c = testing::candle_walk();
  return c;
}

// Call this after the timing loop. The invariant rate multiplies the count by the iterations and
// divides by the elapsed time, and the inversion turns that into seconds per candle: 1 ms for an
// iteration over 100,000 candles shows as 10 ns.
void per_candle(benchmark::State& state, std::size_t window = 0) {
  state.counters["per_candle"] =
      benchmark::Counter(kCandles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // A window of 0 means the kernel has no period, and the second counter is left out. With a
  // period of 20 the same 1 ms is spread over 2,000,000 elements, or 0.5 ns each.
  if (window > 0) {
    state.counters["per_element"] =
        benchmark::Counter(static_cast<double>(kCandles * window),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
}

// Whatever `f` builds inside its call is part of the measurement, including temporary series and
// the release of the result. Passing the result to DoNotOptimize keeps the compiler from dropping
// the kernel call as unused.
template <class F>
void run(benchmark::State& state, F f, std::size_t window = 0) {
  const Candles& c = candles();
  for (auto _ : state) benchmark::DoNotOptimize(f(c));
  per_candle(state, window);
}

void BM_TrueRange(benchmark::State& s) {
  run(s, [](const Candles& c) { return true_range_values(c, true); });
}
void BM_Atr14(benchmark::State& s) {
  run(s, [](const Candles& c) { return atr_values(c, 14); });
}
void BM_Adx14(benchmark::State& s) {
  run(s, [](const Candles& c) { return directional_values(c, 14, 14); });
}
void BM_Supertrend10(benchmark::State& s) {
  run(s, [](const Candles& c) { return supertrend_values(c, 10, 3); });
}
void BM_ParabolicSar(benchmark::State& s) {
  run(s, [](const Candles& c) { return parabolic_sar_values(c, 0.02, 0.02, 0.2); });
}
void BM_Obv(benchmark::State& s) {
  run(s, [](const Candles& c) { return obv_values(c); });
}
void BM_AdLine(benchmark::State& s) {
  run(s, [](const Candles& c) { return ad_line_values(c); });
}
void BM_Vwap(benchmark::State& s) {
  // The typical prices are computed inside the lambda, so their cost counts towards the figure.
  run(s,
      [](const Candles& c) { return daily_vwap_values(typical_price_values(c), c.volume, c.alignment.timestamps()); });
}
// The MACD line, its signal and histogram from the kernels the composite's steps run.
void BM_Macd12_26_9(benchmark::State& s) {
  auto minus = [](const Observations& a, const Observations& b) {
    return zip_known(a, b, [](double x, double y) { return x - y; });
  };
  // The line is computed once and read twice, by the signal and by the final subtraction. Each
  // smoothing factor is 2 / (period + 1), hence 13, 27 and 10 as divisors for 12, 26 and 9; the
  // 2.0 keeps the division from truncating to zero.
  run(s, [&](const Candles& c) {
    Observations macd =
        minus(exponential_mean_values(c.close, 12, 2.0 / 13), exponential_mean_values(c.close, 26, 2.0 / 27));
    Observations signal = exponential_mean_values(macd, 9, 2.0 / 10);
    return minus(macd, signal);
  });
}

// A window kernel over the period given as the benchmark's argument.
template <class F>
void run_window(benchmark::State& state, F f) {
  // range(0) exists only when the registration supplies an argument, so each benchmark that goes
  // through here needs an Arg below. The same value sets the kernel's period and the divisor of
  // per_element.
  std::size_t p = static_cast<std::size_t>(state.range(0));
  run(
      state, [&](const Candles& c) { return f(c, p); }, p);
}

void BM_Cci(benchmark::State& s) {
  run_window(s, [](const Candles& c, std::size_t p) { return cci_values(typical_price_values(c), p); });
}
// A kernel that can be called with the candles and then the period is passed as it is; the others
// need a lambda to pick or derive their column.
void BM_Mfi(benchmark::State& s) { run_window(s, mfi_values); }
void BM_DonchianMiddle(benchmark::State& s) { run_window(s, channel_midpoint_values); }
void BM_StochasticFraction(benchmark::State& s) { run_window(s, stochastic_fraction_values); }
void BM_Vwma(benchmark::State& s) {
  run_window(s, [](const Candles& c, std::size_t p) {
    // Two window sums run for each candle, yet per_element divides by a single window length, so
    // it covers both sums together.
    return zip_divide(window_sum_values(close_volume_values(c), p), window_sum_values(c.volume, p));
  });
}
void BM_Wma(benchmark::State& s) {
  run_window(s, [](const Candles& c, std::size_t p) { return weighted_mean_values(c.close, p); });
}
void BM_WindowStdev(benchmark::State& s) {
  run_window(
      s, [](const Candles& c, std::size_t p) { return window_statistic_values(c.close, p, WindowStatistic::stdev); });
}
// The Bollinger upper band from the kernels of its steps: window mean, deviation, scale and add.
void BM_BollingerUpper(benchmark::State& s) {
  run_window(s, [](const Candles& c, std::size_t p) {
    // The deviation is doubled before it is added to the mean: a mean of 100 and a deviation of 3
    // give a band at 106.
    Observations width = scale_values(window_statistic_values(c.close, p, WindowStatistic::stdev), 2);
    return zip_add(trailing_mean_values(c.close, p), width);
  });
}
void BM_ResampleDaily(benchmark::State& s) {
  // The counter still divides by the candles read, not by the fewer daily candles produced.
  run(s, [](const Candles& c) { return resample_candles(c, 86'400); });
}

BENCHMARK(BM_TrueRange);
BENCHMARK(BM_Atr14);
BENCHMARK(BM_Adx14);
BENCHMARK(BM_Macd12_26_9);
BENCHMARK(BM_Supertrend10);
BENCHMARK(BM_ParabolicSar);
BENCHMARK(BM_Obv);
BENCHMARK(BM_AdLine);
BENCHMARK(BM_Vwap);
BENCHMARK(BM_Cci)->Arg(20);
BENCHMARK(BM_Mfi)->Arg(14);
BENCHMARK(BM_DonchianMiddle)->Arg(20);
BENCHMARK(BM_StochasticFraction)->Arg(14);
BENCHMARK(BM_Vwma)->Arg(20);
BENCHMARK(BM_Wma)->Arg(20);
BENCHMARK(BM_WindowStdev)->Arg(20);
BENCHMARK(BM_BollingerUpper)->Arg(20);
BENCHMARK(BM_ResampleDaily);

// This one bypasses run() because it reads no candles, so it reports time per build without the
// per-candle counters.
void BM_BuildRegistry(benchmark::State& state) {
  for (auto _ : state) {
    auto registry = build_registry();
    if (!registry) state.SkipWithError(registry.error().display().c_str());
    benchmark::DoNotOptimize(registry);
  }
}
BENCHMARK(BM_BuildRegistry)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmar::composition
