#pragma once
// The analysis of one simulation: a buy-and-hold benchmark over the same bars, the drawdown of
// every bar, annualised and per-trade statistics, and returns per calendar month and year;
// `period_summary` measures a range of bars (the in-sample and out-of-sample parts of a run).
//   Analysis a = analyze_run(result, bars, open_times, 3600, 0.1, 0.05);
//   a.to_value();   // {"benchmark":{...},"drawdownPct":[...],"monthlyReturns":[...],"stats":{...},...}
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simulation/simulation.hpp"
#include "support/json.hpp"

namespace velmar::simulation {

// Buy at the first possible open with all the cash, hold to the end of the data.
struct Benchmark {
  std::vector<double> equity;
  std::uint64_t entry_bar = 0;
  double total_return_pct = 0;
  double max_drawdown_pct = 0;

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const Benchmark&, const Benchmark&) = default;
};

// The return of one calendar month, or of one year when `month` is absent.
struct PeriodReturn {
  std::int32_t year = 1970;
  std::optional<std::uint32_t> month;
  double return_pct = 0;

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const PeriodReturn&, const PeriodReturn&) = default;
};

struct Stats {
  std::optional<double> cagr_pct;
  std::optional<double> volatility_pct;
  std::optional<double> sharpe;
  std::optional<double> sortino;
  std::optional<double> calmar;
  // The run's total return minus the benchmark's, in percentage points.
  std::optional<double> excess_return_pct;
  double net_profit = 0;
  double total_fees = 0;
  std::optional<double> avg_win_pct;
  std::optional<double> avg_loss_pct;
  std::optional<double> payoff_ratio;
  std::optional<double> best_trade_pct;
  std::optional<double> worst_trade_pct;
  std::optional<double> avg_bars_held;
  std::uint64_t max_consecutive_wins = 0;
  std::uint64_t max_consecutive_losses = 0;
  // Longest run of bars below the running peak from the first tradable bar on.
  std::uint64_t longest_drawdown_bars = 0;

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const Stats&, const Stats&) = default;
};

struct Analysis {
  // Absent when its simulation fails or makes no trade.
  std::optional<Benchmark> benchmark;
  std::vector<double> drawdown_pct;
  Stats stats;
  std::vector<PeriodReturn> monthly_returns;
  std::vector<PeriodReturn> yearly_returns;

  [[nodiscard]] support::Json to_value() const;
  // Appends exactly the bytes of json_to_vec(to_value()).
  void append_json(std::string& out) const;
  friend bool operator==(const Analysis&, const Analysis&) = default;
};

// Bars `from_bar` to `to_bar`, both included.
struct PeriodSummary {
  std::uint64_t from_bar = 0;
  std::uint64_t to_bar = 0;
  double return_pct = 0;
  std::optional<double> benchmark_return_pct;
  double max_drawdown_pct = 0;
  // Trades entered in the range.
  std::uint64_t trades = 0;
  std::optional<double> win_rate_pct;

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const PeriodSummary&, const PeriodSummary&) = default;
};

// A benchmark's equity and the value it starts from before bar 0 (the run's initial capital).
struct BenchmarkView {
  std::span<const double> equity;
  double base = 0;
};

// `bars` are the simulated bars, `open_times` holds at least one time per bar (Unix ms).
[[nodiscard]] Analysis analyze_run(const SimulationResult& result, std::span<const PriceBar> bars,
                                   std::span<const std::int64_t> open_times, std::uint32_t interval_seconds,
                                   double fee_pct, double slippage_pct);

// Nothing when `from_bar` > `to_bar` or `to_bar` is past the equity.
[[nodiscard]] std::optional<PeriodSummary> period_summary(const SimulationResult& result,
                                                          std::optional<BenchmarkView> benchmark,
                                                          std::uint64_t from_bar, std::uint64_t to_bar);

}  // namespace velmar::simulation
