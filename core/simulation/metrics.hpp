#pragma once
// The headline figures of one simulation: return, drawdown, trades, exposure, win rate, profit
// factor, expectancy and the small-sample flag.
//   Metrics m = compute_metrics(result);
//   m.to_value();   // {"exposurePct":..., "lowSample":true, "profitFactor":{"kind":"no_trades"}, ...}
#include <cstdint>
#include <optional>

#include "simulation/simulation.hpp"
#include "support/json.hpp"

namespace velmar::simulation {

// Below this many trades a run is a low sample.
inline constexpr std::uint64_t kMinTrades = 30;

// Gross profit against gross loss.
struct ProfitFactor {
  enum class Kind : std::uint8_t { value, no_losses, no_result, no_trades };
  Kind kind = Kind::no_trades;
  // Used by the `value` kind only.
  double value = 0;

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const ProfitFactor&, const ProfitFactor&) = default;
};

struct Metrics {
  double total_return_pct = 0;
  double max_drawdown_pct = 0;
  std::uint64_t trades = 0;
  std::uint64_t rejected_entries = 0;
  // Share of the tradable bars spent in a position; absent when no bar is tradable.
  std::optional<double> exposure_pct;
  std::optional<double> win_rate_pct;
  ProfitFactor profit_factor;
  // Mean trade return on the entry value.
  std::optional<double> expectancy_pct;
  bool low_sample = true;

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const Metrics&, const Metrics&) = default;
};

// `result` holds at least one equity value.
[[nodiscard]] Metrics compute_metrics(const SimulationResult& result);

}  // namespace velmar::simulation
