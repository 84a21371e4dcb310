/*
 * Measures a finished simulation run against a benchmark and over time, then writes the figures as
 * JSON. analyze_run first simulates the benchmark and the drawdown of each bar, because the
 * statistics that follow read both; the tradable span then gives the annualised figures and the
 * calendar returns a common start and base. period_summary works alone on a bar range and takes an
 * already computed benchmark. Output goes through one for_each_field walk per record, which feeds
 * either a Json value or direct bytes, so both forms share the same keys and order.
 */
#include "simulation/analysis.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <concepts>
#include <string>
#include <string_view>

#include "simulation/internal/calendar.hpp"
#include "simulation/internal/equity_walk.hpp"
#include "simulation/json_number.hpp"

namespace velmar::simulation {

namespace {

using support::Json;

constexpr double kDayMs = 86'400'000;
// Shorter spans leave the five annualised fields empty, since the growth exponent 365.25 / days
// would blow up a few days' move.
constexpr double kMinAnnualisedDays = 30;

// later - earlier in milliseconds, exact for any two i64 times.
double elapsed_ms(std::int64_t earlier, std::int64_t later) {
  // The subtraction is done unsigned because a signed one could overflow, for example from the
  // lowest to the highest i64. Taken from the larger value, the difference fits in 64 bits.
  if (later >= earlier)
    return static_cast<double>(static_cast<std::uint64_t>(later) - static_cast<std::uint64_t>(earlier));
  return -static_cast<double>(static_cast<std::uint64_t>(earlier) - static_cast<std::uint64_t>(later));
}

// Reuses the trade simulator with an entry signal on each bar and no exit signals set, so the
// benchmark pays the same fees and slippage as the run. A failed simulation and one without a
// trade both give nullopt.
std::optional<Benchmark> run_benchmark(const SimulationResult& result, std::span<const PriceBar> bars, double fee_pct,
                                       double slippage_pct) {
  const std::vector<StrategySignal> always(bars.size(), StrategySignal::yes);
  SimulationInput input;
  input.bars = bars;
  input.entry_signals = always;
  // The buy fills on the bar after the signal: with five bars, a first tradable bar of 3 enters at
  // bar 4, and a value of 4 never fills.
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
  // Moved last, because the return and the drawdown above still read run->equity.
  benchmark.equity = std::move(run->equity);
  return benchmark;
}

// One walk carries its state over the whole series, so each bar is measured against the peak so
// far: 1000, 990, 1000 gives 0, 1, 0 percent.
std::vector<double> drawdown_series(std::span<const double> equity) {
  std::vector<double> out;
  out.reserve(equity.size());
  internal::DrawdownWalk walk;
  for (double value : equity) out.push_back(walk.next(value));
  return out;
}

// Counting begins at `start`, but the drawdowns keep the peak of earlier bars. For 1000, 990, 980,
// 1000, 995, 1010 the result is 2 from bar 0 and 1 from bar 2. A `start` at or past the end gives
// 0.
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
  // Equals the number of bars when nothing is tradable; users of the span must test for that
  // before indexing.
  std::size_t start = 0;
  double base = 0;
};

Span tradable_span(const SimulationResult& r) {
  // Clamping keeps `start - 1` inside the equity even when the first tradable bar lies past the
  // end. An empty equity gives start 0 and so the initial capital as base.
  const std::size_t start = std::min<std::uint64_t>(r.equity.size(), r.first_tradable_bar);
  return {start, start == 0 ? r.initial_capital : r.equity[start - 1]};
}

// r(k) = E(k) / E(k - 1) - 1 for the bars from `start` on, with E(-1) the initial capital.
std::vector<double> bar_returns(const SimulationResult& r, std::size_t start) {
  // Needs `start` <= the equity's size, or the reserve below would wrap around; add_annualised
  // returns before the call when that does not hold.
  std::vector<double> out;
  out.reserve(r.equity.size() - start);
  for (std::size_t k = start; k < r.equity.size(); ++k) {
    out.push_back(r.equity[k] / (k == 0 ? r.initial_capital : r.equity[k - 1]) - 1);
  }
  return out;
}

// Sets all five annualised fields from the per-bar returns, or none when the span is too short;
// beyond that, a ratio stays absent when its divisor would be zero. `max_drawdown` is in percent,
// like cagr_pct, so calmar divides like by like.
void add_annualised(const SimulationResult& r, std::span<const std::int64_t> open_times, std::uint32_t interval_seconds,
                    Span span, double max_drawdown, Stats& stats) {
  const std::size_t n = r.equity.size();
  // Two bars are the least that work: the variance below divides by count - 1.
  if (span.start >= n || n - span.start < 2) return;
  // Open times only reach the start of the last bar, so its own length is added. Daily bars
  // opening on day 1 to day 30 give 29 + 1 = 30 days, which just passes the minimum.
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
    // Gains count as zero here but stay in `count`, so the downside is averaged over all bars and
    // not just the losing ones.
    const double down = std::min(ret, 0.0);
    downside += down * down;
  }
  const double variance = squares / (count - 1);
  const double downside_variance = downside / count;
  // Bars per year, from 365.25 days of 86,400 seconds; daily bars give 365.25. An interval of 0 is
  // taken as one second to avoid a division by zero.
  const double periods = 31'557'600.0 / (interval_seconds == 0 ? 1 : interval_seconds);
  // Compounds the span's growth to a year: 1000 to 1030 in 30 days is 1.03 to the power 12.175,
  // about 43.3 percent. It is set without a condition, which is why calmar may dereference it
  // below.
  stats.cagr_pct = (std::pow(r.equity[n - 1] / span.base, 365.25 / days) - 1) * 100;
  // A flat run has zero variance: it keeps a cagr_pct of 0 but gets no volatility or sharpe.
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

// Walks the trades in list order, which decides the win and loss streaks. It adds to total_fees
// and raises the streak maxima in place, so `stats` must arrive with those still at zero.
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
    // Both ends count, so a trade that enters and exits on the same bar was held for 1 bar.
    bars_held += t.exit_bar - t.entry_bar + 1;
    // A net result of exactly 0 resets both streaks and enters neither average. Nets of 10, 5, 0,
    // -10, -3, 20 give longest streaks of 2 and 2.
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
  // The average loss is negative, so it is negated to give a positive ratio; the < 0 test also
  // keeps a zero out of the divisor.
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
    // Month 0 makes all bars of a year compare equal, which merges them into one period. It never
    // reaches the output, as close_period writes no month for years.
    if (!monthly) ym.month = 0;
    return ym;
  };
  // Moves to each period's closing equity, so the periods chain: their growth factors multiply to
  // the growth of the whole span.
  double base = span.base;
  auto close_period = [&](internal::YearMonth period, double end_equity) {
    std::optional<std::uint32_t> month = monthly ? std::optional(period.month) : std::nullopt;
    out.push_back({period.year, month, (end_equity / base - 1) * 100});
    base = end_equity;
  };
  internal::YearMonth current = period_of(span.start);
  for (std::size_t k = span.start + 1; k < n; ++k) {
    internal::YearMonth period = period_of(k);
    // Compares with the previous period only, so the open times must be in order for a month to
    // appear once. Months without bars get no entry.
    if (period == current) continue;
    // Bar k already belongs to the new period, so the old one ends at bar k - 1. With base 1003
    // and a December close of 1017, December returns about 1.396 percent.
    close_period(current, r.equity[k - 1]);
    current = period;
  }
  // No later bar closes the final period, so it is closed here, even if its month or year is
  // incomplete.
  close_period(current, r.equity[n - 1]);
  return out;
}

// Each record's fields in ascending key order: field(key, value) with a value that is a float
// (null when absent or not finite), an integer, a record, an optional record or a list.

template <class Field>
void for_each_field(const Benchmark& b, Field&& field) {
  // Lists are passed as spans because the writers' list overloads deduce their element type from a
  // span and would not accept a vector.
  field("entryBar", b.entry_bar);
  field("equity", std::span<const double>(b.equity));
  field("maxDrawdownPct", b.max_drawdown_pct);
  field("totalReturnPct", b.total_return_pct);
}

template <class Field>
void for_each_field(const PeriodReturn& p, Field&& field) {
  // Left out for a year, not written as null, so yearly entries have just two keys.
  if (p.month) field("month", *p.month);
  field("returnPct", p.return_pct);
  field("year", p.year);
}

template <class Field>
void for_each_field(const Stats& s, Field&& field) {
  field("avgBarsHeld", s.avg_bars_held);
  field("avgLossPct", s.avg_loss_pct);
  field("avgWinPct", s.avg_win_pct);
  field("bestTradePct", s.best_trade_pct);
  field("cagrPct", s.cagr_pct);
  field("calmar", s.calmar);
  field("excessReturnPct", s.excess_return_pct);
  field("longestDrawdownBars", s.longest_drawdown_bars);
  field("maxConsecutiveLosses", s.max_consecutive_losses);
  field("maxConsecutiveWins", s.max_consecutive_wins);
  field("netProfit", s.net_profit);
  field("payoffRatio", s.payoff_ratio);
  field("sharpe", s.sharpe);
  field("sortino", s.sortino);
  field("totalFees", s.total_fees);
  field("volatilityPct", s.volatility_pct);
  field("worstTradePct", s.worst_trade_pct);
}

template <class Field>
void for_each_field(const Analysis& a, Field&& field) {
  field("benchmark", a.benchmark);
  field("drawdownPct", std::span<const double>(a.drawdown_pct));
  field("monthlyReturns", std::span<const PeriodReturn>(a.monthly_returns));
  field("stats", a.stats);
  field("yearlyReturns", std::span<const PeriodReturn>(a.yearly_returns));
}

// Keeps the writers' record overloads apart from those for numbers, optionals and lists. A new
// record needs its for_each_field above this point, where lookup from here can find it.
template <class T>
concept Record = requires(const T& r) { for_each_field(r, [](std::string_view, const auto&) {}); };

// The walk as a JSON value.
struct JsonWriter {
  Json value(double v) const { return float_value(v); }
  Json value(std::optional<double> v) const { return float_value(v); }
  template <std::integral Integer>
  Json value(Integer v) const {
    return Json(v);
  }
  template <Record R>
  Json value(const R& record) const {
    Json out = Json::object();
    auto& fields = out.get_ref<Json::object_t&>();
    for_each_field(record, [&](std::string_view key, const auto& v) {
      // Ascending keys make the end the right hint, so no search is needed. The order matters more
      // to ByteWriter: a Json object sorts its keys, while ByteWriter emits them as visited, and
      // the bytes must match.
      fields.emplace_hint(fields.end(), std::string(key), value(v));
    });
    return out;
  }
  template <Record R>
  Json value(const std::optional<R>& record) const {
    return record ? value(*record) : Json(nullptr);
  }
  template <class T>
  Json value(std::span<const T> items) const {
    Json out = Json::array();
    auto& array = out.get_ref<Json::array_t&>();
    array.reserve(items.size());
    for (const T& item : items) array.push_back(value(item));
    return out;
  }
};

// The walk as json_to_vec writes its value.
struct ByteWriter {
  std::string& out;

  void value(double v) const { append_float_value(out, v); }
  void value(std::optional<double> v) const { append_float_value(out, v); }
  // Signed and unsigned values widen separately: a year may be negative, while a u64 count may
  // exceed the i64 range.
  void value(std::int32_t v) const { support::append_json_integer(out, std::int64_t{v}); }
  void value(std::uint32_t v) const { support::append_json_integer(out, std::uint64_t{v}); }
  void value(std::uint64_t v) const { support::append_json_integer(out, v); }
  template <Record R>
  void value(const R& record) const {
    out.push_back('{');
    bool first = true;
    for_each_field(record, [&](std::string_view key, const auto& v) {
      if (!first) out.push_back(',');
      first = false;
      support::append_json_string(out, key);
      out.push_back(':');
      value(v);
    });
    out.push_back('}');
  }
  template <Record R>
  void value(const std::optional<R>& record) const {
    if (record)
      value(*record);
    else
      out.append("null");
  }
  template <class T>
  void value(std::span<const T> items) const {
    out.push_back('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i != 0) out.push_back(',');
      value(items[i]);
    }
    out.push_back(']');
  }
};

}  // namespace

Json Benchmark::to_value() const { return JsonWriter{}.value(*this); }

Json PeriodReturn::to_value() const { return JsonWriter{}.value(*this); }

Json Stats::to_value() const { return JsonWriter{}.value(*this); }

Json Analysis::to_value() const { return JsonWriter{}.value(*this); }

// Adds to what `out` already holds and builds no Json tree on the way.
void Analysis::append_json(std::string& out) const { ByteWriter{out}.value(*this); }

// Builds its object by hand; the keys may stand in any order here because the object sorts them.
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
  // add_annualised and calendar_returns index open_times by bar, up to the last equity bar.
  assert(open_times.size() >= result.equity.size());
  Analysis a;
  a.benchmark = run_benchmark(result, bars, fee_pct, slippage_pct);
  a.drawdown_pct = drawdown_series(result.equity);
  const double max_drawdown = internal::deepest_drawdown(a.drawdown_pct);
  const Span span = tradable_span(result);
  // Needs at least one equity value; back() on an empty vector is undefined.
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

// Uses the same convention as the full analysis: a range is measured from the equity just before
// its first bar, or from the initial capital at bar 0.
std::optional<PeriodSummary> period_summary(const SimulationResult& result, std::optional<BenchmarkView> benchmark,
                                            std::uint64_t from_bar, std::uint64_t to_bar) {
  const std::size_t n = result.equity.size();
  // Together the two tests put both ends inside the equity, and they reject an empty equity too.
  if (from_bar > to_bar || to_bar >= n) return std::nullopt;
  const std::span<const double> equity = result.equity;
  const double base = from_bar == 0 ? result.initial_capital : equity[from_bar - 1];
  PeriodSummary s{from_bar, to_bar, (equity[to_bar] / base - 1) * 100, std::nullopt, 0, 0, std::nullopt};
  // The base counts as the first peak, so a loss on the range's first bar shows: base 1050
  // followed by 1020 is about 2.86 percent.
  s.max_drawdown_pct = internal::max_drawdown_pct(equity.subspan(from_bar, to_bar - from_bar + 1), base);
  std::uint64_t wins = 0;
  for (const auto& t : result.trades) {
    // A trade belongs to the range it was entered in, even if it exits later, so adjacent ranges
    // do not count it twice.
    if (t.entry_bar < from_bar || t.entry_bar > to_bar) continue;
    ++s.trades;
    if (t.net_result() > 0) ++wins;
  }
  if (s.trades > 0) s.win_rate_pct = static_cast<double>(wins) * 100 / static_cast<double>(s.trades);
  // A benchmark of another length cannot be matched bar for bar, so its return stays absent.
  if (benchmark && benchmark->equity.size() == n) {
    const double start = from_bar == 0 ? benchmark->base : benchmark->equity[from_bar - 1];
    s.benchmark_return_pct = (benchmark->equity[to_bar] / start - 1) * 100;
  }
  return s;
}

}  // namespace velmar::simulation
