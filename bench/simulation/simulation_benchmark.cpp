// One simulation over 100,000 bars with every risk rule on: percent stop loss, ATR trailing stop,
// take profit in risk multiples, time exit, daily limit, partial position size, fees and slippage.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "composition/observations.hpp"
#include "simulation/simulation.hpp"

namespace velmar::simulation {
namespace {

constexpr std::size_t kBars = 100'000;

struct Market {
  std::vector<PriceBar> bars;
  std::vector<StrategySignal> entries;
  std::vector<StrategySignal> exits;
  composition::Observations atr;
  std::vector<std::int64_t> times;
};

// A wave with noise on hourly bars; entries and exits every few bars.
Market market() {
  Market m;
  m.atr = composition::Observations::unknown(kBars);
  double close = 100;
  for (std::size_t i = 0; i < kBars; ++i) {
    const double open = close;
    close =
        open * (1 + 0.004 * std::sin(static_cast<double>(i) * 0.07) + 0.002 * std::sin(static_cast<double>(i) * 1.3));
    const double high = std::max(open, close) * 1.003;
    const double low = std::min(open, close) * 0.997;
    m.bars.push_back({open, high, low, close});
    m.entries.push_back(i % 7 == 0 ? StrategySignal::yes : StrategySignal::no);
    m.exits.push_back(i % 23 == 0 ? StrategySignal::yes : StrategySignal::unknown);
    if (i >= 14) m.atr.set(i, (high - low) * 1.2);
    m.times.push_back(1'600'000'000'000 + static_cast<std::int64_t>(i) * 3'600'000);
  }
  return m;
}

void BM_Simulate100kBarsAllRules(benchmark::State& state) {
  const Market m = market();
  SimulationInput in;
  in.bars = m.bars;
  in.entry_signals = m.entries;
  in.exit_signals = std::span<const StrategySignal>(m.exits);
  in.atr_series = BarValues::of(m.atr);
  in.open_times = std::span<const std::int64_t>(m.times);
  in.rules.stop_loss = StopRule::percent(1.5);
  in.rules.trailing_stop = StopRule::atr(2);
  in.rules.take_profit = TargetRule::risk_multiple(2);
  in.rules.time_exit_bars = 48;
  in.rules.daily_limit = DailyLimit{3, 5.5};
  in.rules.position_size_pct = 50;
  in.first_tradable_bar = 14;
  in.initial_capital = 10'000;
  in.fee_pct = 0.1;
  in.slippage_pct = 0.05;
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
