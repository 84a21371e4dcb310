#include "simulation/analysis.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "simulation/internal/calendar.hpp"
#include "simulation/internal/equity_walk.hpp"
#include "simulation/json_number.hpp"

namespace velmar::simulation {

namespace {

using support::Json;

constexpr double kDayMs = 86'400'000;
constexpr double kMinAnnualisedDays = 30;

Json float_array(std::span<const double> values) {
  Json out = Json::array();
  auto& array = out.get_ref<Json::array_t&>();
  array.reserve(values.size());
  for (double v : values) array.push_back(float_value(v));
  return out;
}

template <class T>
Json array_of(const std::vector<T>& items) {
  Json out = Json::array();
  auto& array = out.get_ref<Json::array_t&>();
  array.reserve(items.size());
  for (const auto& item : items) array.push_back(item.to_value());
  return out;
}

// later - earlier in milliseconds, exact for any two i64 times.
double elapsed_ms(std::int64_t earlier, std::int64_t later) {
  if (later >= earlier)
    return static_cast<double>(static_cast<std::uint64_t>(later) - static_cast<std::uint64_t>(earlier));
  return -static_cast<double>(static_cast<std::uint64_t>(earlier) - static_cast<std::uint64_t>(later));
}

std::optional<Benchmark> run_benchmark(const SimulationResult& result, std::span<const PriceBar> bars, double fee_pct,
                                       double slippage_pct) {
  const std::vector<StrategySignal> always(bars.size(), StrategySignal::yes);
  SimulationInput input;
  input.bars = bars;
  input.entry_signals = always;
  input.first_tradable_bar = result.first_tradable_bar;
  input.initial_capital = result.initial_capital;
  input.fee_pct = fee_pct;
  input.slippage_pct = slippage_pct;
  auto run = simulate_long_trades(input);
  if (!run || run->trades.empty()) return std::nullopt;
  Benchmark benchmark;
  benchmark.entry_bar = run->trades.front().entry_bar;
  benchmark.total_return_pct = (run->equity.back() / run->initial_capital - 1) * 100;
  benchmark.max_drawdown_pct = internal::max_drawdown_pct(run->equity);
  benchmark.equity = std::move(run->equity);
  return benchmark;
}

std::vector<double> drawdown_series(std::span<const double> equity) {
  std::vector<double> out;
  out.reserve(equity.size());
  internal::DrawdownWalk walk;
  for (double value : equity) out.push_back(walk.next(value));
  return out;
}

std::uint64_t longest_drawdown(std::span<const double> drawdown, std::size_t start) {
  std::uint64_t longest = 0;
  std::uint64_t current = 0;
  for (std::size_t k = start; k < drawdown.size(); ++k) {
    current = drawdown[k] > 0 ? current + 1 : 0;
    longest = std::max(longest, current);
  }
  return longest;
}

// The tradable part of a run: bars `start` to n - 1, measured from `base`.
struct Span {
  std::size_t start = 0;
  double base = 0;
};

Span tradable_span(const SimulationResult& r) {
  const std::size_t start = std::min<std::uint64_t>(r.equity.size(), r.first_tradable_bar);
  return {start, start == 0 ? r.initial_capital : r.equity[start - 1]};
}

// r(k) = E(k) / E(k - 1) - 1 for the bars from `start` on, with E(-1) the initial capital.
std::vector<double> bar_returns(const SimulationResult& r, std::size_t start) {
  std::vector<double> out;
  out.reserve(r.equity.size() - start);
  for (std::size_t k = start; k < r.equity.size(); ++k) {
    out.push_back(r.equity[k] / (k == 0 ? r.initial_capital : r.equity[k - 1]) - 1);
  }
  return out;
}

void add_annualised(const SimulationResult& r, std::span<const std::int64_t> open_times, std::uint32_t interval_seconds,
                    Span span, double max_drawdown, Stats& stats) {
  const std::size_t n = r.equity.size();
  if (span.start >= n || n - span.start < 2) return;
  const double days = elapsed_ms(open_times[span.start], open_times[n - 1]) / kDayMs + interval_seconds / 86'400.0;
  if (!(days >= kMinAnnualisedDays)) return;
  const std::vector<double> returns = bar_returns(r, span.start);
  const auto count = static_cast<double>(returns.size());
  double sum = 0;
  for (double ret : returns) sum += ret;
  const double mean = sum / count;
  double squares = 0;
  double downside = 0;
  for (double ret : returns) {
    squares += (ret - mean) * (ret - mean);
    const double down = std::min(ret, 0.0);
    downside += down * down;
  }
  const double variance = squares / (count - 1);
  const double downside_variance = downside / count;
  const double periods = 31'557'600.0 / (interval_seconds == 0 ? 1 : interval_seconds);
  stats.cagr_pct = (std::pow(r.equity[n - 1] / span.base, 365.25 / days) - 1) * 100;
  if (variance > 0) {
    stats.volatility_pct = 100 * std::sqrt(variance) * std::sqrt(periods);
    stats.sharpe = std::sqrt(periods) * mean / std::sqrt(variance);
  }
  if (downside_variance > 0) stats.sortino = std::sqrt(periods) * mean / std::sqrt(downside_variance);
  if (max_drawdown > 0) stats.calmar = *stats.cagr_pct / max_drawdown;
}

std::optional<double> mean_of(double sum, std::size_t count) {
  return count == 0 ? std::nullopt : std::optional<double>(sum / static_cast<double>(count));
}

void add_trade_stats(std::span<const SimTrade> trades, Stats& stats) {
  double win_sum = 0;
  double loss_sum = 0;
  std::size_t wins = 0;
  std::size_t losses = 0;
  std::uint64_t bars_held = 0;
  std::uint64_t win_run = 0;
  std::uint64_t loss_run = 0;
  for (const auto& t : trades) {
    stats.total_fees += t.fees;
    const double net = t.net_result();
    const double ret = t.return_pct();
    stats.best_trade_pct = stats.best_trade_pct ? std::max(*stats.best_trade_pct, ret) : ret;
    stats.worst_trade_pct = stats.worst_trade_pct ? std::min(*stats.worst_trade_pct, ret) : ret;
    bars_held += t.exit_bar - t.entry_bar + 1;
    win_run = net > 0 ? win_run + 1 : 0;
    loss_run = net < 0 ? loss_run + 1 : 0;
    if (net > 0) {
      win_sum += ret;
      ++wins;
    } else if (net < 0) {
      loss_sum += ret;
      ++losses;
    }
    stats.max_consecutive_wins = std::max(stats.max_consecutive_wins, win_run);
    stats.max_consecutive_losses = std::max(stats.max_consecutive_losses, loss_run);
  }
  stats.avg_win_pct = mean_of(win_sum, wins);
  stats.avg_loss_pct = mean_of(loss_sum, losses);
  if (stats.avg_win_pct && stats.avg_loss_pct && *stats.avg_loss_pct < 0) {
    stats.payoff_ratio = *stats.avg_win_pct / -*stats.avg_loss_pct;
  }
  if (!trades.empty()) stats.avg_bars_held = static_cast<double>(bars_held) / static_cast<double>(trades.size());
}

// Returns per calendar month (`monthly`) or year of bars `start` to n - 1, each measured from the
// equity at the end of the period before.
std::vector<PeriodReturn> calendar_returns(const SimulationResult& r, std::span<const std::int64_t> open_times,
                                           Span span, bool monthly) {
  std::vector<PeriodReturn> out;
  const std::size_t n = r.equity.size();
  if (span.start >= n) return out;
  internal::MonthCursor calendar;
  auto period_of = [&](std::size_t k) {
    internal::YearMonth ym = calendar.at(open_times[k]);
    if (!monthly) ym.month = 0;
    return ym;
  };
  double base = span.base;
  auto close_period = [&](internal::YearMonth period, double end_equity) {
    std::optional<std::uint32_t> month = monthly ? std::optional(period.month) : std::nullopt;
    out.push_back({period.year, month, (end_equity / base - 1) * 100});
    base = end_equity;
  };
  internal::YearMonth current = period_of(span.start);
  for (std::size_t k = span.start + 1; k < n; ++k) {
    internal::YearMonth period = period_of(k);
    if (period == current) continue;
    close_period(current, r.equity[k - 1]);
    current = period;
  }
  close_period(current, r.equity[n - 1]);
  return out;
}

}  // namespace

Json Benchmark::to_value() const {
  return {{"equity", float_array(equity)},
          {"entryBar", entry_bar},
          {"totalReturnPct", float_value(total_return_pct)},
          {"maxDrawdownPct", float_value(max_drawdown_pct)}};
}

Json PeriodReturn::to_value() const {
  Json out = {{"year", year}, {"returnPct", float_value(return_pct)}};
  if (month) out["month"] = *month;
  return out;
}

Json Stats::to_value() const {
  return {{"cagrPct", float_value(cagr_pct)},
          {"volatilityPct", float_value(volatility_pct)},
          {"sharpe", float_value(sharpe)},
          {"sortino", float_value(sortino)},
          {"calmar", float_value(calmar)},
          {"excessReturnPct", float_value(excess_return_pct)},
          {"netProfit", float_value(net_profit)},
          {"totalFees", float_value(total_fees)},
          {"avgWinPct", float_value(avg_win_pct)},
          {"avgLossPct", float_value(avg_loss_pct)},
          {"payoffRatio", float_value(payoff_ratio)},
          {"bestTradePct", float_value(best_trade_pct)},
          {"worstTradePct", float_value(worst_trade_pct)},
          {"avgBarsHeld", float_value(avg_bars_held)},
          {"maxConsecutiveWins", max_consecutive_wins},
          {"maxConsecutiveLosses", max_consecutive_losses},
          {"longestDrawdownBars", longest_drawdown_bars}};
}

Json Analysis::to_value() const {
  return {{"benchmark", benchmark ? benchmark->to_value() : Json(nullptr)},
          {"drawdownPct", float_array(drawdown_pct)},
          {"stats", stats.to_value()},
          {"monthlyReturns", array_of(monthly_returns)},
          {"yearlyReturns", array_of(yearly_returns)}};
}

Json PeriodSummary::to_value() const {
  return {{"fromBar", from_bar},
          {"toBar", to_bar},
          {"returnPct", float_value(return_pct)},
          {"benchmarkReturnPct", float_value(benchmark_return_pct)},
          {"maxDrawdownPct", float_value(max_drawdown_pct)},
          {"trades", trades},
          {"winRatePct", float_value(win_rate_pct)}};
}

Analysis analyze_run(const SimulationResult& result, std::span<const PriceBar> bars,
                     std::span<const std::int64_t> open_times, std::uint32_t interval_seconds, double fee_pct,
                     double slippage_pct) {
  assert(open_times.size() >= result.equity.size());
  Analysis a;
  a.benchmark = run_benchmark(result, bars, fee_pct, slippage_pct);
  a.drawdown_pct = drawdown_series(result.equity);
  const double max_drawdown = internal::deepest_drawdown(a.drawdown_pct);
  const Span span = tradable_span(result);
  const double last = result.equity.back();
  a.stats.longest_drawdown_bars = longest_drawdown(a.drawdown_pct, span.start);
  add_annualised(result, open_times, interval_seconds, span, max_drawdown, a.stats);
  if (a.benchmark)
    a.stats.excess_return_pct = (last / result.initial_capital - 1) * 100 - a.benchmark->total_return_pct;
  a.stats.net_profit = last - result.initial_capital;
  add_trade_stats(result.trades, a.stats);
  a.monthly_returns = calendar_returns(result, open_times, span, true);
  a.yearly_returns = calendar_returns(result, open_times, span, false);
  return a;
}

std::optional<PeriodSummary> period_summary(const SimulationResult& result, std::optional<BenchmarkView> benchmark,
                                            std::uint64_t from_bar, std::uint64_t to_bar) {
  const std::size_t n = result.equity.size();
  if (from_bar > to_bar || to_bar >= n) return std::nullopt;
  const std::span<const double> equity = result.equity;
  const double base = from_bar == 0 ? result.initial_capital : equity[from_bar - 1];
  PeriodSummary s{from_bar, to_bar, (equity[to_bar] / base - 1) * 100, std::nullopt, 0, 0, std::nullopt};
  s.max_drawdown_pct = internal::max_drawdown_pct(equity.subspan(from_bar, to_bar - from_bar + 1), base);
  std::uint64_t wins = 0;
  for (const auto& t : result.trades) {
    if (t.entry_bar < from_bar || t.entry_bar > to_bar) continue;
    ++s.trades;
    if (t.net_result() > 0) ++wins;
  }
  if (s.trades > 0) s.win_rate_pct = static_cast<double>(wins) * 100 / static_cast<double>(s.trades);
  if (benchmark && benchmark->equity.size() == n) {
    const double start = from_bar == 0 ? benchmark->base : benchmark->equity[from_bar - 1];
    s.benchmark_return_pct = (benchmark->equity[to_bar] / start - 1) * 100;
  }
  return s;
}

}  // namespace velmar::simulation
