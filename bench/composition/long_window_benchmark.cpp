// WMA, standard deviation and Stochastic %K through execute_definition over the 100,000 candles of
// the candle benchmarks, each beside a reference loop over the same closes, timed one after the
// other in every iteration so that both see the same machine. The reported time is the kind's; the
// counters give both times in microseconds and their ratio ("over_reference").
//
// The reference loops are the usual O(n) running-sum algorithms of C technical-analysis libraries
// (the figures these kinds are held to were measured against TA-Lib, which is not installed here):
// a weighted sum moved on by the window's plain sum, plain sums of values and squares, and trailing
// extremes that rescan only when the extreme leaves the window. They use no compensation, keep no
// unknowns and check nothing, so they are a floor rather than an equal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "composition/official_definitions.hpp"
#include "composition/plan_evaluation.hpp"
#include "composition/testing/candle_walk.hpp"

namespace velmar::composition {
namespace {

using Clock = std::chrono::steady_clock;

struct Columns {
  std::vector<double> high;
  std::vector<double> low;
  std::vector<double> close;
};

const Registry& registry() {
  static const Registry built = build_registry().value();
  return built;
}

const Candles& candles() {
  static const Candles c = testing::candle_walk();
  return c;
}

const Columns& columns() {
  static const Columns c = [] {
    auto copy = [](const Observations& o) { return std::vector<double>(o.values().begin(), o.values().end()); };
    return Columns{copy(candles().high), copy(candles().low), copy(candles().close)};
  }();
  return c;
}

using Reference = std::function<void(const Columns&, std::vector<double>&)>;

// Σ k·x over the window as a running sum: add p·x, take off the window's plain sum.
void reference_wma(const Columns& c, std::vector<double>& out, std::size_t p) {
  const std::vector<double>& x = c.close;
  const double divider = static_cast<double>(p * (p + 1)) / 2.0;
  double weighted = 0.0;
  double plain = 0.0;
  for (std::size_t i = 0; i + 1 < p; ++i) {
    weighted += x[i] * static_cast<double>(i + 1);
    plain += x[i];
  }
  for (std::size_t i = p - 1; i < x.size(); ++i) {
    weighted += x[i] * static_cast<double>(p);
    plain += x[i];
    out[i] = weighted / divider;
    weighted -= plain;
    plain -= x[i + 1 - p];
  }
}

// Population deviation from running plain sums of the values and their squares.
void reference_stddev(const Columns& c, std::vector<double>& out, std::size_t p) {
  const std::vector<double>& x = c.close;
  const double n = static_cast<double>(p);
  double sum = 0.0;
  double squares = 0.0;
  for (std::size_t i = 0; i + 1 < p; ++i) {
    sum += x[i];
    squares += x[i] * x[i];
  }
  for (std::size_t i = p - 1; i < x.size(); ++i) {
    sum += x[i];
    squares += x[i] * x[i];
    double mean = sum / n;
    double variance = squares / n - mean * mean;
    out[i] = variance > 0.0 ? std::sqrt(variance) : 0.0;
    double leaving = x[i + 1 - p];
    sum -= leaving;
    squares -= leaving * leaving;
  }
}

// Fast %K over p candles from trailing extremes kept by index (a rescan only when the extreme
// leaves the window; the index updates are selects, which compilers make of the usual branches),
// then its simple mean over the smoothing.
void reference_stochastic_k(const Columns& c, std::vector<double>& out, std::size_t p, std::size_t smoothing) {
  const std::size_t n = c.close.size();
  std::vector<double> fast(n);
  std::size_t highest = 0;
  std::size_t lowest = 0;
  for (std::size_t i = p - 1; i < n; ++i) {
    const std::size_t first = i + 1 - p;
    if (highest < first) {
      highest = first;
      for (std::size_t j = first + 1; j <= i; ++j) highest = c.high[j] >= c.high[highest] ? j : highest;
    } else {
      highest = c.high[i] >= c.high[highest] ? i : highest;
    }
    if (lowest < first) {
      lowest = first;
      for (std::size_t j = first + 1; j <= i; ++j) lowest = c.low[j] <= c.low[lowest] ? j : lowest;
    } else {
      lowest = c.low[i] <= c.low[lowest] ? i : lowest;
    }
    const double range = c.high[highest] - c.low[lowest];
    fast[i] = range != 0.0 ? (c.close[i] - c.low[lowest]) / range * 100.0 : 50.0;
  }
  double total = 0.0;
  const std::size_t start = p - 1;
  for (std::size_t i = start; i + 1 < start + smoothing; ++i) total += fast[i];
  for (std::size_t i = start + smoothing - 1; i < n; ++i) {
    total += fast[i];
    out[i] = total / static_cast<double>(smoothing);
    total -= fast[i + 1 - smoothing];
  }
}

// The seconds `f` takes.
template <class F>
double seconds_of(F f) {
  const Clock::time_point start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The kind on `inputs`, timed beside the reference in every iteration.
void kind_beside_reference(benchmark::State& state, const char* kind, NodeInputs inputs, ParamValues params,
                           Reference reference) {
  if (auto first = execute_definition(registry(), kind, inputs, params); !first) {
    state.SkipWithError(first.error().display().c_str());
    return;
  }
  std::vector<double> out(columns().close.size());
  double reference_seconds = 0;
  double kind_seconds = 0;
  for (auto _ : state) {
    reference_seconds += seconds_of([&] {
      reference(columns(), out);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    });
    const double seconds = seconds_of([&] {
      auto result = execute_definition(registry(), kind, inputs, params);
      benchmark::DoNotOptimize(result);
    });
    kind_seconds += seconds;
    state.SetIterationTime(seconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["reference_us"] = reference_seconds / n * 1e6;
  state.counters["kind_us"] = kind_seconds / n * 1e6;
  state.counters["over_reference"] = kind_seconds / reference_seconds;
}

NodeInputs close_input() {
  return {{"series", NodeValue(Series{candles().unit, candles().alignment, candles().close, 0})}};
}

void register_cases() {
  struct Case {
    std::string name;
    const char* kind;
    NodeInputs inputs;
    ParamValues params;
    Reference reference;
  };
  const NodeInputs candle_input = {{"candles", NodeValue(candles())}};
  std::vector<Case> cases;
  for (std::size_t p : {20, 200}) {
    cases.push_back({"wma/" + std::to_string(p), "official.wma@1", close_input(), {{"period", p}},
                     [p](const Columns& c, std::vector<double>& out) { reference_wma(c, out, p); }});
    cases.push_back({"stdev/" + std::to_string(p), "official.stdev@1", close_input(), {{"period", p}},
                     [p](const Columns& c, std::vector<double>& out) { reference_stddev(c, out, p); }});
  }
  for (std::size_t smoothing : {1, 3}) {
    cases.push_back({"stochastic_k/14/" + std::to_string(smoothing), "official.stochastic_k@1", candle_input,
                     {{"period", 14}, {"k_smoothing", smoothing}},
                     [smoothing](const Columns& c, std::vector<double>& out) {
                       reference_stochastic_k(c, out, 14, smoothing);
                     }});
  }
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(("BM_KindBesideReference/" + c.name).c_str(), kind_beside_reference, c.kind,
                                 c.inputs, c.params, c.reference)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
}

const bool kRegistered = (register_cases(), true);

}  // namespace
}  // namespace velmar::composition
