// The float writers one value at a time: 140,000 doubles in [10, 100) (prices, indicator lines)
// and 140,000 random finite bit patterns, each against std::to_chars' shortest forms.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/json.hpp"
#include "support/number_format.hpp"

namespace {

// Compares float writers by running each over the same two sets of doubles. The sets are built
// once from fixed seeds, so runs and writers see identical input. A shared loop picks the set from
// the benchmark's argument, calls the writer on its values and turns the elapsed time into a time
// per value; the benchmarks differ only in the callable they pass.
constexpr std::size_t kValues = 140'000;

const std::vector<double>& prices() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> d(10.0, 100.0);
    std::vector<double> out(kValues);
    for (double& x : out) x = d(rng);
    return out;
  }();
  return v;
}

const std::vector<double>& random_bits() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(7);
    std::vector<double> out;
    // Patterns with all exponent bits set are infinities or NaNs, about 1 in 2,048, so the loop
    // draws until enough finite values are kept.
    while (out.size() < kValues) {
      const double x = std::bit_cast<double>(rng());
      if (std::isfinite(x)) out.push_back(x);
    }
    return out;
  }();
  return v;
}

// Runs write(v, buf) over the set of range(0), reporting the time per value.
template <class Write>
void each_value(benchmark::State& state, Write write) {
  const auto& values = state.range(0) == 0 ? prices() : random_bits();
  // Ample for the shortest form of a double, which takes at most 24 characters.
  char buf[64];
  for (auto _ : state)
    for (double v : values) {
      benchmark::DoNotOptimize(write(v, buf));
      benchmark::ClobberMemory();
    }
  state.SetLabel(state.range(0) == 0 ? "[10, 100)" : "random bits");
  // The rate multiplies 140,000 by the iterations and divides by the time; inverting it gives
  // seconds per value. A pass of 1.4 ms shows as 10 ns.
  state.counters["per_value"] = benchmark::Counter(static_cast<double>(kValues),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ToCharsShortest(benchmark::State& state) {
  each_value(state, [](double v, char* buf) { return std::to_chars(buf, buf + 64, v).ptr; });
}
// Argument 0 selects the prices, 1 the random bit patterns.
BENCHMARK(BM_ToCharsShortest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ToCharsScientific(benchmark::State& state) {
  each_value(state, [](double v, char* buf) { return std::to_chars(buf, buf + 64, v, std::chars_format::scientific).ptr; });
}
BENCHMARK(BM_ToCharsScientific)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ShortestDecimal(benchmark::State& state) {
  // Leaves the buffer alone: this times finding the digits without writing them as text.
  each_value(state, [](double v, char*) { return velmar::support::shortest_decimal(v).length; });
}
BENCHMARK(BM_ShortestDecimal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WriteJsonFloat(benchmark::State& state) {
  each_value(state, [](double v, char* buf) { return velmar::support::write_json_float(v, buf); });
}
BENCHMARK(BM_WriteJsonFloat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The compact writer's float path, appending to one string cleared every 140,000 values.
void BM_AppendJsonFloat(benchmark::State& state) {
  std::string out;
  out.reserve(kValues * 32);
  std::size_t count = 0;
  each_value(state, [&](double v, char*) {
    // True for the first value of a pass, at counts 0, 140,000, 280,000 and so on, so the string
    // never holds more than one pass.
    if (count++ % kValues == 0) out.clear();
    velmar::support::append_json_float(out, v);
    return out.size();
  });
}
BENCHMARK(BM_AppendJsonFloat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
