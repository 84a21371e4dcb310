/*
 * Condenses a finished simulation into its headline figures and their JSON form. Return and
 * drawdown come from the equity curve, the other figures from the trade list and counters; a
 * figure without data stays absent and is written as null.
 */
#include "simulation/metrics.hpp"

#include "simulation/internal/equity_walk.hpp"
#include "simulation/json_number.hpp"

namespace velmar::simulation {

namespace {

using support::Json;

std::optional<double> exposure(const SimulationResult& r) {
  const std::size_t n = r.equity.size();
  // This also keeps the unsigned subtraction below from wrapping and the divisor from being zero.
  if (n <= r.first_tradable_bar) return std::nullopt;
  std::uint64_t held = 0;
  // The exit bar is not counted because its close is already flat: entry 1 and exit 3 hold bars 1
  // and 2. A position closed at the end of the data lasts through its final bar, hence the extra
  // 1.
  for (const auto& t : r.trades) held += t.exit_bar - t.entry_bar + (t.exit_reason == ExitReason::end_of_data ? 1 : 0);
  return static_cast<double>(held) * 100 / static_cast<double>(n - r.first_tradable_bar);
}

void add_trade_figures(const SimulationResult& r, Metrics& m) {
  // Without trades the rates stay absent and the profit factor keeps its `no_trades` default,
  // which avoids dividing by zero.
  if (r.trades.empty()) return;
  std::uint64_t wins = 0;
  double gross_profit = 0;
  double gross_loss = 0;
  double return_sum = 0;
  for (const auto& t : r.trades) {
    // A trade with a net result of exactly 0 is neither win nor loss, yet still counts in the
    // divisor of the win rate.
    const double net = t.net_result();
    if (net > 0) {
      ++wins;
      gross_profit += net;
    } else if (net < 0) {
      gross_loss += net;
    }
    return_sum += t.return_pct();
  }
  const auto count = static_cast<double>(r.trades.size());
  m.win_rate_pct = 100 * static_cast<double>(wins) / count;
  m.expectancy_pct = return_sum / count;
  // The loss sum is 0 or negative, and 0 would be an invalid divisor; the kind then tells winning
  // runs from runs that only broke even.
  if (gross_loss == 0) {
    m.profit_factor = {gross_profit > 0 ? ProfitFactor::Kind::no_losses : ProfitFactor::Kind::no_result, 0};
  } else {
    m.profit_factor = {ProfitFactor::Kind::value, gross_profit / -gross_loss};
  }
}

}  // namespace

Json ProfitFactor::to_value() const {
  switch (kind) {
    case Kind::value:
      return {{"kind", "value"}, {"value", float_value(value)}};
    case Kind::no_losses:
      return {{"kind", "no_losses"}};
    case Kind::no_result:
      return {{"kind", "no_result"}};
    case Kind::no_trades:
      break;
  }
  return {{"kind", "no_trades"}};
}

Json Metrics::to_value() const {
  return {{"totalReturnPct", float_value(total_return_pct)},
          {"maxDrawdownPct", float_value(max_drawdown_pct)},
          {"trades", trades},
          {"rejectedEntries", rejected_entries},
          {"exposurePct", float_value(exposure_pct)},
          {"winRatePct", float_value(win_rate_pct)},
          {"profitFactor", profit_factor.to_value()},
          {"expectancyPct", float_value(expectancy_pct)},
          {"lowSample", low_sample}};
}

Metrics compute_metrics(const SimulationResult& result) {
  Metrics m;
  // With no start peak given, the first equity value becomes the first peak.
  m.max_drawdown_pct = internal::max_drawdown_pct(result.equity);
  m.total_return_pct = (result.equity.back() / result.initial_capital - 1) * 100;
  m.trades = result.trades.size();
  m.rejected_entries = result.rejected_entries;
  m.exposure_pct = exposure(result);
  add_trade_figures(result, m);
  m.low_sample = m.trades < kMinTrades;
  return m;
}

}  // namespace velmar::simulation
