#pragma once
// The market of the simulation benchmarks: 100,000 hourly bars of a wave with noise, entries and
// exits every few bars, an ATR series, and a simulation input with every risk rule on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "composition/observations.hpp"
#include "simulation/simulation.hpp"

namespace velmar::simulation::bench {

inline constexpr std::size_t kBars = 100'000;
inline constexpr std::uint32_t kIntervalSeconds = 3'600;

struct Market {
  std::vector<PriceBar> bars;
  std::vector<StrategySignal> entries;
  std::vector<StrategySignal> exits;
  composition::Observations atr;
  std::vector<std::int64_t> times;

  Market() : atr(composition::Observations::unknown(kBars)) {
    double close = 100;
    for (std::size_t i = 0; i < kBars; ++i) {
      const double open = close;
      const auto x = static_cast<double>(i);
      close = open * (1 + 0.004 * std::sin(x * 0.07) + 0.002 * std::sin(x * 1.3));
      const double high = std::max(open, close) * 1.003;
      const double low = std::min(open, close) * 0.997;
      bars.push_back({open, high, low, close});
      entries.push_back(i % 7 == 0 ? StrategySignal::yes : StrategySignal::no);
      exits.push_back(i % 23 == 0 ? StrategySignal::yes : StrategySignal::unknown);
      if (i >= 14) atr.set(i, (high - low) * 1.2);
      times.push_back(1'600'000'000'000 + static_cast<std::int64_t>(i) * kIntervalSeconds * 1'000);
    }
  }

  // Percent stop loss, ATR trailing stop, take profit in risk multiples, time exit, daily limit,
  // partial position size, fees and slippage.
  [[nodiscard]] SimulationInput all_rules() const {
    SimulationInput in;
    in.bars = bars;
    in.entry_signals = entries;
    in.exit_signals = std::span<const StrategySignal>(exits);
    in.atr_series = BarValues::of(atr);
    in.open_times = std::span<const std::int64_t>(times);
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
    return in;
  }
};

}  // namespace velmar::simulation::bench
