#include "simulation/simulation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "simulation/internal/input_checks.hpp"
#include "simulation/internal/scan.hpp"

namespace velmar::simulation {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;
constexpr double kInf = std::numeric_limits<double>::infinity();

bool has_kind(const std::optional<StopRule>& rule, StopRule::Kind kind) { return rule && rule->kind == kind; }
bool has_kind(const std::optional<TargetRule>& rule, TargetRule::Kind kind) { return rule && rule->kind == kind; }

// floor((time + offset) / day) without overflow: |offset| is far below a day's length.
std::int64_t day_of(std::int64_t time, std::int64_t offset_ms) {
  std::int64_t day = time / kDayMs;
  std::int64_t rest = time % kDayMs;
  if (rest < 0) {
    rest += kDayMs;
    day -= 1;
  }
  rest += offset_ms;
  if (rest < 0) return day - 1;
  return rest >= kDayMs ? day + 1 : day;
}

// The rules' active flags and the constant factors, fixed for the whole run.
struct Plan {
  explicit Plan(const SimulationInput& in) : rules(in.rules) {
    auto active = [&](RiskRule rule) { return std::ranges::find(in.disabled_rules, rule) == in.disabled_rules.end(); };
    stop_active = rules.stop_loss && active(RiskRule::stop_loss);
    trailing_active = rules.trailing_stop && active(RiskRule::trailing_stop);
    target_active = rules.take_profit && active(RiskRule::take_profit);
    time_active = rules.time_exit_bars && active(RiskRule::time_exit);
    daily_active = rules.daily_limit && active(RiskRule::max_entries_per_day);
    stop_needed = rules.stop_loss &&
                  (stop_active || (target_active && rules.take_profit->kind == TargetRule::Kind::risk_multiple));
    fee = in.fee_pct / 100;
    slip = in.slippage_pct / 100;
    buy_factor = 1 + slip;
    sell_factor = 1 - slip;
    cost_factor = 1 + fee;
    if (has_kind(rules.stop_loss, StopRule::Kind::percent)) stop_factor = 1 - rules.stop_loss->value / 100;
    if (has_kind(rules.trailing_stop, StopRule::Kind::percent)) trailing_factor = 1 - rules.trailing_stop->value / 100;
    if (has_kind(rules.take_profit, TargetRule::Kind::percent)) target_factor = 1 + rules.take_profit->value / 100;
    if (daily_active) day_offset_ms = static_cast<std::int64_t>(rules.daily_limit->utc_offset_hours * 3'600'000);
  }

  const RiskSettings& rules;
  bool stop_active = false;
  bool trailing_active = false;
  bool target_active = false;
  bool time_active = false;
  bool daily_active = false;
  bool stop_needed = false;
  double fee = 0;
  double slip = 0;
  double buy_factor = 1;
  double sell_factor = 1;
  double cost_factor = 1;
  double stop_factor = 1;
  double trailing_factor = 1;
  double target_factor = 1;
  std::int64_t day_offset_ms = 0;
};

// An open position. Without a usable stop the exit stop sits at minus infinity, and without a
// usable target the target at plus infinity, where no bar (positive finite prices) reaches them.
struct Position {
  std::uint64_t entry_bar = 0;
  double entry_price = 0;
  double quantity = 0;
  double entry_fee = 0;
  bool stop_usable = false;
  bool trailing_usable = false;
  double stop = 0;
  double trailing = 0;
  double target = kInf;
  // The higher of the usable stops and its reason; a tie is the stop loss.
  double exit_stop = -kInf;
  ExitReason exit_stop_reason = ExitReason::stop_loss;

  void update_exit_stop() {
    if (trailing_usable && (!stop_usable || trailing > stop)) {
      exit_stop = trailing;
      exit_stop_reason = ExitReason::trailing_stop;
    } else if (stop_usable) {
      exit_stop = stop;
      exit_stop_reason = ExitReason::stop_loss;
    }
  }
};

// The entries filled on the day of the last filled entry.
struct DayCount {
  std::int64_t day = 0;
  std::uint64_t entries = 0;
};

// How and at what price a position closes.
struct Exit {
  double price = 0;
  ExitReason reason = ExitReason::signal;
};

// Counted blocks into a byte, the form the compiler vectorises.
VELMAR_SCAN_CLONES std::size_t count_yes(std::span<const StrategySignal> signals) {
  constexpr unsigned kBlock = 128;
  const std::size_t n = signals.size();
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    std::uint8_t block = 0;
    for (unsigned k = 0; k < kBlock; ++k) block += signals[i + k] == StrategySignal::yes;
    count += block;
  }
  for (; i < n; ++i) count += signals[i] == StrategySignal::yes;
  return count;
}

// Flat, the bars wait for an entry signal; holding, for an exit. Each phase runs its own loop over
// the bars and hands over at the bar where the state changes.
class Simulation {
 public:
  explicit Simulation(const SimulationInput& in)
      : in_(in), plan_(in), bars_(in.bars), entry_signals_(in.entry_signals), cash_(in.initial_capital) {
    if (in.exit_signals) exit_signals_ = *in.exit_signals;
    result_.equity.resize(bars_.size());
    equity_ = result_.equity.data();
    result_.trades.reserve(trade_capacity());
    result_.first_tradable_bar = in.first_tradable_bar;
    result_.initial_capital = in.initial_capital;
  }

  // An upper bound on the trades: each fills an entry signal of a bar from the first tradable bar
  // to the one before the last, and each but the last closes on an exit signal when no stop,
  // target or time exit is active. It is capped at one trade per eight bars (700 KB at 100,000
  // bars); a run with more trades grows the list from there.
  std::size_t trade_capacity() const {
    const std::size_t n = bars_.size();
    const std::size_t first = std::min<std::size_t>(in_.first_tradable_bar, n - 1);
    std::size_t bound = count_yes(entry_signals_.subspan(first, n - 1 - first));
    if (!plan_.stop_active && !plan_.trailing_active && !plan_.target_active && !plan_.time_active) {
      bound = std::min(bound, count_yes(exit_signals_) + 1);
    }
    return std::min(bound, n / 8);
  }

  SimulationResult run() && {
    std::size_t t = await_entry(0);
    while (t < bars_.size()) t = await_entry(trade(t));
    return std::move(result_);
  }

 private:
  // Flat from bar t on: each bar holds the cash until one closes (from the first tradable bar on)
  // with an entry signal. Returns the bar whose open fills that entry, or the bar count.
  std::size_t await_entry(std::size_t t) {
    const std::size_t n = bars_.size();
    std::size_t end = std::max<std::size_t>(t, in_.first_tradable_bar);
    for (; end < n && entry_signals_[end] != StrategySignal::yes; ++end) prefetch_ahead(end);
    if (end < n) ++end;
    std::fill(equity_ + t, equity_ + end, cash_);
    return end;
  }

  // The entry pending at the open of bar t and, when it fills, the position until it closes.
  // Returns the first bar whose close is flat, or the bar count.
  std::size_t trade(std::size_t t) {
    Position p;
    return enter(t, p) ? hold(p, t) : t;
  }

  // Holding from the entry bar t on. Returns the bar on which the position closed (that bar's close
  // is flat), or the bar count when it closed at the end of the data.
  std::size_t hold(Position& p, std::size_t t) {
    const std::size_t last = bars_.size() - 1;
    for (bool entry_bar = true;; entry_bar = false, ++t) {
      prefetch_ahead(t);
      const PriceBar& bar = bars_[t];
      if (const auto exit = range_exit(p, bar, entry_bar)) {
        close(p, t, *exit);
        return t;
      }
      const auto pending = t >= in_.first_tradable_bar ? exit_signal(p, t) : std::nullopt;
      if (p.trailing_usable) ratchet(p, t);
      equity_[t] = cash_ + p.quantity * bar.close;
      if (t == last) {
        close(p, t, {bar.close * plan_.sell_factor, ExitReason::end_of_data});
        equity_[t] = cash_;
        return bars_.size();
      }
      if (pending) {
        close(p, t + 1, {bars_[t + 1].open * plan_.sell_factor, *pending});
        return t + 1;
      }
    }
  }

  // Both phases walk the bars in order but read each list only at some bars, a pattern that the
  // processor's own prefetching misses: each step asks for the bar, ATR and open time a few cache
  // lines ahead.
  void prefetch_ahead(std::size_t t) const {
    constexpr std::size_t kAhead = 16;
    const std::size_t k = std::min(t + kAhead, bars_.size() - 1);
    __builtin_prefetch(&bars_[k]);
    if (in_.atr_series) __builtin_prefetch(&in_.atr_series->values[k]);
    if (in_.open_times) __builtin_prefetch(&(*in_.open_times)[k]);
  }

  std::optional<double> level_at(const std::optional<BarValues>& levels, std::size_t i) const {
    return levels ? levels->at(i) : std::nullopt;
  }

  std::optional<double> distance_level(const StopRule& rule, double price, double factor, std::size_t atr_bar) const {
    if (rule.kind == StopRule::Kind::percent) return price * factor;
    auto atr = level_at(in_.atr_series, atr_bar);
    if (!atr) return std::nullopt;
    return price - *atr * rule.value;
  }

  std::optional<double> stop_level(double price, std::size_t signal_bar) const {
    const auto& rule = plan_.rules.stop_loss;
    if (!rule) return std::nullopt;
    if (rule->kind == StopRule::Kind::level) return level_at(in_.stop_levels, signal_bar);
    return distance_level(*rule, price, plan_.stop_factor, signal_bar);
  }

  std::optional<double> trailing_level(double price, std::size_t signal_bar) const {
    const auto& rule = plan_.rules.trailing_stop;
    if (!rule) return std::nullopt;
    return distance_level(*rule, price, plan_.trailing_factor, signal_bar);
  }

  static bool refuses(const std::optional<double>& level, double open) {
    return !level || *level <= 0 || *level >= open;
  }

  bool refused(double open, const std::optional<double>& stop, const std::optional<double>& trailing,
               std::size_t signal_bar) const {
    if (plan_.stop_needed && refuses(stop, open)) return true;
    if (plan_.trailing_active && refuses(trailing, open)) return true;
    if (plan_.target_active && plan_.rules.take_profit->kind == TargetRule::Kind::level) {
      auto target = level_at(in_.target_levels, signal_bar);
      if (!target || open >= *target) return true;
    }
    return false;
  }

  bool dropped_by_daily_limit(std::int64_t day) const {
    return day_count_ && day_count_->day == day && day_count_->entries >= plan_.rules.daily_limit->entries;
  }

  std::optional<double> target_level(double price, const std::optional<double>& stop, std::size_t signal_bar) const {
    const auto& rule = plan_.rules.take_profit;
    if (!rule) return std::nullopt;
    switch (rule->kind) {
      case TargetRule::Kind::percent:
        return price * plan_.target_factor;
      case TargetRule::Kind::risk_multiple:
        return stop ? std::optional<double>(price + (price - *stop) * rule->value) : std::nullopt;
      case TargetRule::Kind::level:
        break;
    }
    return level_at(in_.target_levels, signal_bar);
  }

  // Fills the pending entry at the open of bar t into `p` unless the daily limit drops it or the
  // entry tests refuse it.
  bool enter(std::size_t t, Position& p) {
    const double open = bars_[t].open;
    const std::size_t signal_bar = t - 1;
    const double price = open * plan_.buy_factor;
    const auto stop = stop_level(price, signal_bar);
    const auto trailing = trailing_level(price, signal_bar);
    std::int64_t day = 0;
    if (plan_.daily_active) {
      day = day_of((*in_.open_times)[t], plan_.day_offset_ms);
      if (dropped_by_daily_limit(day)) return false;
    }
    if (refused(open, stop, trailing, signal_bar)) {
      ++result_.rejected_entries;
      return false;
    }
    if (plan_.daily_active) {
      const bool same_day = day_count_ && day_count_->day == day;
      day_count_ = DayCount{day, same_day ? day_count_->entries + 1 : 1};
    }
    open_position(p, t, price, stop, trailing, target_level(price, stop, signal_bar));
    return true;
  }

  void open_position(Position& p, std::size_t t, double price, const std::optional<double>& stop,
                     const std::optional<double>& trailing, const std::optional<double>& target) {
    const double amount = plan_.rules.position_size_pct * cash_ / 100;
    const double quantity = amount / (plan_.cost_factor * price);
    cash_ -= amount;
    p.entry_bar = t;
    p.entry_price = price;
    p.quantity = quantity;
    p.entry_fee = amount - price * quantity;
    p.stop_usable = plan_.stop_active && stop;
    p.trailing_usable = plan_.trailing_active && trailing;
    p.stop = stop.value_or(0);
    p.trailing = trailing.value_or(0);
    if (plan_.target_active && target) p.target = *target;
    p.update_exit_stop();
  }

  // The close of a position that bar t reaches at a stop or the target; the entry bar skips the
  // open tests.
  std::optional<Exit> range_exit(const Position& p, const PriceBar& bar, bool entry_bar) const {
    // A bar that opens at or beyond a stop or the target also reaches it with its low or high.
    if (!(bar.low <= p.exit_stop) && !(bar.high >= p.target)) return std::nullopt;
    if (!entry_bar && bar.open <= p.exit_stop) return Exit{bar.open * plan_.sell_factor, p.exit_stop_reason};
    if (!entry_bar && bar.open >= p.target) return Exit{p.target * plan_.sell_factor, ExitReason::take_profit};
    if (bar.low <= p.exit_stop) return Exit{p.exit_stop * plan_.sell_factor, p.exit_stop_reason};
    return Exit{p.target * plan_.sell_factor, ExitReason::take_profit};
  }

  // The exit that the close of bar t makes pending, if any.
  std::optional<ExitReason> exit_signal(const Position& p, std::size_t t) const {
    if (!exit_signals_.empty() && exit_signals_[t] == StrategySignal::yes) return ExitReason::signal;
    if (plan_.time_active && (t + 1) - p.entry_bar >= *plan_.rules.time_exit_bars) return ExitReason::time;
    return std::nullopt;
  }

  void ratchet(Position& p, std::size_t t) const {
    const auto candidate = distance_level(*plan_.rules.trailing_stop, bars_[t].high, plan_.trailing_factor, t);
    if (!candidate) return;
    p.trailing = std::max(p.trailing, *candidate);
    p.update_exit_stop();
  }

  void close(const Position& p, std::size_t t, Exit exit) {
    const double exit_fee = plan_.fee * exit.price * p.quantity;
    cash_ += exit.price * p.quantity - exit_fee;
    result_.trades.push_back(
        SimTrade{p.entry_bar, p.entry_price, t, exit.price, p.quantity, p.entry_fee + exit_fee, exit.reason});
  }

  const SimulationInput& in_;
  Plan plan_;
  std::span<const PriceBar> bars_;
  std::span<const StrategySignal> entry_signals_;
  // Empty when the strategy has no exit condition.
  std::span<const StrategySignal> exit_signals_;
  double cash_;
  std::optional<DayCount> day_count_;
  SimulationResult result_;
  double* equity_ = nullptr;
};

bool finite_trade(const SimTrade& t) {
  return std::isfinite(t.entry_price) && std::isfinite(t.exit_price) && std::isfinite(t.fees) &&
         std::isfinite(t.quantity) && t.quantity > 0;
}

Result<void> check_finite(const SimulationResult& r) {
  const std::size_t n = r.equity.size();
  const bool finite = std::ranges::all_of(r.trades, finite_trade) &&
                      internal::first_invalid(n, [&](std::size_t k) { return std::isfinite(r.equity[k]); }) == n;
  if (!finite) {
    return fail("numeric_overflow", "Prices, capital and costs produce values outside the representable range.");
  }
  return {};
}

}  // namespace

Result<SimulationResult> simulate_long_trades(const SimulationInput& input) {
  VELMAR_CHECK(internal::check_simulation_input(input));
  SimulationResult result = Simulation(input).run();
  VELMAR_CHECK(check_finite(result));
  return result;
}

support::Json exit_reason_value(ExitReason reason) {
  constexpr const char* kTexts[] = {"signal", "stop_loss", "trailing_stop", "take_profit", "time", "end_of_data"};
  return kTexts[static_cast<std::size_t>(reason)];
}

}  // namespace velmar::simulation
