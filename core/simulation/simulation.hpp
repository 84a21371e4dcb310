#pragma once
// The trade engine of every run: one long position at a time over the bars of one market.
// The input only lends its lists (spans), so re-simulating the same candles copies nothing.
//   SimulationInput in{.bars = bars, .entry_signals = entries, .initial_capital = 10'000};
//   in.rules.stop_loss = StopRule::percent(2);
//   VELMAR_TRY(SimulationResult r, simulate_long_trades(in));
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "composition/observations.hpp"
#include "simulation/result.hpp"
#include "simulation/risk_settings.hpp"
#include "support/json.hpp"

namespace velmar::simulation {

struct PriceBar {
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  friend bool operator==(const PriceBar&, const PriceBar&) = default;
};

// A condition at one bar's close.
enum class StrategySignal : std::uint8_t { unknown, no, yes };

// A view of one optional value per bar: `values[i]` counts only where `known[i]` is not 0.
struct BarValues {
  std::span<const double> values;
  std::span<const std::uint8_t> known;

  [[nodiscard]] static BarValues of(const composition::Observations& o) { return {o.values(), o.known()}; }
  [[nodiscard]] std::size_t size() const { return values.size(); }
  [[nodiscard]] bool is_known(std::size_t i) const { return known[i] != 0; }
  [[nodiscard]] std::optional<double> at(std::size_t i) const {
    return is_known(i) ? std::optional<double>(values[i]) : std::nullopt;
  }
  // The same view without the bars from `end` on.
  [[nodiscard]] BarValues first(std::size_t end) const { return {values.first(end), known.first(end)}; }
};

// Lent to one call; the caller owns every list and gives each per-bar list one value per bar.
struct SimulationInput {
  std::span<const PriceBar> bars;
  std::span<const StrategySignal> entry_signals;
  // Absent when the strategy has no exit condition.
  std::optional<std::span<const StrategySignal>> exit_signals;
  // Stop loss, trailing stop, take profit, time exit, daily limit and position size.
  RiskSettings rules;
  // Rules switched off for this run; their values are still checked.
  std::span<const RiskRule> disabled_rules;
  std::optional<BarValues> atr_series;
  std::optional<BarValues> stop_levels;
  std::optional<BarValues> target_levels;
  // Unix milliseconds UTC; needed by a daily limit.
  std::optional<std::span<const std::int64_t>> open_times;
  // The first bar whose close may signal.
  std::uint64_t first_tradable_bar = 0;
  double initial_capital = 0;
  // Per side, in percent of the traded value and of the price.
  double fee_pct = 0;
  double slippage_pct = 0;
};

enum class ExitReason : std::uint8_t { signal, stop_loss, trailing_stop, take_profit, time, end_of_data };

struct SimTrade {
  std::uint64_t entry_bar = 0;
  // Slippage included.
  double entry_price = 0;
  std::uint64_t exit_bar = 0;
  double exit_price = 0;
  double quantity = 0;
  // Entry fee plus exit fee.
  double fees = 0;
  ExitReason exit_reason = ExitReason::signal;

  // (exit price - entry price) x quantity - fees.
  [[nodiscard]] double net_result() const { return (exit_price - entry_price) * quantity - fees; }
  // Net result in percent of the entry value.
  [[nodiscard]] double return_pct() const { return net_result() * 100 / (quantity * entry_price); }
  friend bool operator==(const SimTrade&, const SimTrade&) = default;
};

struct SimulationResult {
  // Cash plus the open position at each bar's close.
  std::vector<double> equity;
  // In the order they closed.
  std::vector<SimTrade> trades;
  // Entry signals refused by the entry tests.
  std::uint64_t rejected_entries = 0;
  std::uint64_t first_tradable_bar = 0;
  double initial_capital = 0;
};

// Fails on the first input check that does not hold, or with "numeric_overflow" when a trade or
// equity value is not finite.
[[nodiscard]] Result<SimulationResult> simulate_long_trades(const SimulationInput& input);

// "signal", "stop_loss", "trailing_stop", "take_profit", "time" or "end_of_data".
[[nodiscard]] support::Json exit_reason_value(ExitReason reason);

}  // namespace velmar::simulation
