/*
 * Builds inputs for the trade simulation from lists and settings that a test can edit field by
 * field. The factories give the signal list one entry per bar, a test then changes what its
 * scenario needs, and input() gathers the result, partly as views into the fixture's own storage.
 * Optional lists that stay unset are not passed on.
 */
#pragma once
// Test inputs of the trade simulation that own their lists.
//   SimulationFixture f = SimulationFixture::flat(3, 100);
//   f.entries[0] = StrategySignal::yes;
//   auto r = simulate_long_trades(f.input());
#include <cstdint>
#include <iomanip>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "composition/observations.hpp"
#include "simulation/simulation.hpp"

namespace velmar::simulation {

// Trades in test failures, with round-trip digits.
inline void PrintTo(const SimTrade& t, std::ostream* os) {
  *os << std::setprecision(17) << "{entry " << t.entry_bar << " at " << t.entry_price << ", exit " << t.exit_bar
      << " at " << t.exit_price << ", quantity " << t.quantity << ", fees " << t.fees << ", "
      << exit_reason_value(t.exit_reason).get<std::string>() << "}";
}

}  // namespace velmar::simulation

namespace velmar::simulation::testing {

inline constexpr StrategySignal Y = StrategySignal::yes;
inline constexpr StrategySignal N = StrategySignal::no;
inline constexpr StrategySignal U = StrategySignal::unknown;

// Trading costs nothing unless a test sets fee_pct or slippage_pct, so a fill is then at the bare
// price.
struct SimulationFixture {
  std::vector<PriceBar> bars;
  std::vector<StrategySignal> entries;
  std::optional<std::vector<StrategySignal>> exits;
  RiskSettings rules;
  std::vector<RiskRule> disabled;
  std::optional<composition::Observations> atr;
  std::optional<composition::Observations> stops;
  std::optional<composition::Observations> targets;
  std::optional<std::vector<std::int64_t>> times;
  std::uint64_t first_tradable_bar = 0;
  double capital = 1000;
  double fee_pct = 0;
  double slippage_pct = 0;

  // `n` bars that open, close, rise and fall to `price`, with no signal.
  [[nodiscard]] static SimulationFixture flat(std::size_t n, double price) {
    SimulationFixture f;
    f.bars.assign(n, PriceBar{price, price, price, price});
    f.entries.assign(n, N);
    return f;
  }
  // The given bars with no signal.
  [[nodiscard]] static SimulationFixture of(std::vector<PriceBar> bars) {
    SimulationFixture f;
    // The size is read before the move below, because a moved-from vector no longer tells the
    // number of bars.
    f.entries.assign(bars.size(), N);
    f.bars = std::move(bars);
    return f;
  }

  // The exit signals and open times are spans into this fixture's vectors, so the fixture must
  // outlive the returned input and those vectors must not be resized while it is in use.
  [[nodiscard]] SimulationInput input() const {
    SimulationInput in;
    in.bars = bars;
    in.entry_signals = entries;
    // Tested first because dereferencing an empty optional is undefined; when unset, the input's
    // member keeps its default.
    if (exits) in.exit_signals = std::span<const StrategySignal>(*exits);
    in.rules = rules;
    in.disabled_rules = disabled;
    if (atr) in.atr_series = BarValues::of(*atr);
    if (stops) in.stop_levels = BarValues::of(*stops);
    if (targets) in.target_levels = BarValues::of(*targets);
    if (times) in.open_times = std::span<const std::int64_t>(*times);
    in.first_tradable_bar = first_tradable_bar;
    in.initial_capital = capital;
    in.fee_pct = fee_pct;
    in.slippage_pct = slippage_pct;
    return in;
  }
};

}  // namespace velmar::simulation::testing
