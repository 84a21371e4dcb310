// One simulation over 100,000 bars with every risk rule on: percent stop loss, ATR trailing stop,
// take profit in risk multiples, time exit, daily limit, partial position size, fees and slippage.
#include <benchmark/benchmark.h>

#include "bench/simulation/market.hpp"
#include "simulation/simulation.hpp"

namespace velmar::simulation {
namespace {

void BM_Simulate100kBarsAllRules(benchmark::State& state) {
  const bench::Market m;
  const SimulationInput in = m.all_rules();
  std::size_t trades = 0;
  for (auto _ : state) {
    auto r = simulate_long_trades(in);
    if (!r) {
      state.SkipWithError(r.error().display().c_str());
      break;
    }
    trades = r->trades.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["trades"] = static_cast<double>(trades);
}
BENCHMARK(BM_Simulate100kBarsAllRules)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::simulation
