#include "simulation/simulation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "simulation/internal/input_checks.hpp"

namespace velmar::simulation {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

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

struct Position {
  std::uint64_t entry_bar = 0;
  double entry_price = 0;
  double quantity = 0;
  double entry_fee = 0;
  std::optional<double> stop;
  std::optional<double> trailing;
  std::optional<double> target;
};

// The entries filled on the day of the last filled entry.
struct DayCount {
  std::int64_t day = 0;
  std::uint64_t entries = 0;
};

enum class Pending : std::uint8_t { none, entry, exit_signal, exit_time };

class Simulation {
 public:
  explicit Simulation(const SimulationInput& in) : in_(in), plan_(in), cash_(in.initial_capital) {
    result_.equity.resize(in.bars.size());
    result_.first_tradable_bar = in.first_tradable_bar;
    result_.initial_capital = in.initial_capital;
  }

  SimulationResult run() && {
    for (std::size_t t = 0; t < in_.bars.size(); ++t) step(t);
    const std::size_t last = in_.bars.size() - 1;
    if (position_) {
      close(last, in_.bars[last].close * plan_.sell_factor, ExitReason::end_of_data);
      result_.equity[last] = cash_;
    }
    return std::move(result_);
  }

 private:
  void step(std::size_t t) {
    const PriceBar& bar = in_.bars[t];
    const Pending pending = std::exchange(pending_, Pending::none);
    if (pending == Pending::entry) {
      if (try_entry(t)) test_exits(t, true);
    } else if (pending == Pending::exit_signal || pending == Pending::exit_time) {
      close(t, bar.open * plan_.sell_factor, pending == Pending::exit_signal ? ExitReason::signal : ExitReason::time);
    } else if (position_) {
      test_exits(t, false);
    }
    if (t >= in_.first_tradable_bar) read_signals(t);
    if (position_ && plan_.trailing_active) ratchet(t);
    result_.equity[t] = position_ ? cash_ + position_->quantity * bar.close : cash_;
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

  // Fills the pending entry at the open of bar t unless the entry tests or the daily limit stop it.
  bool try_entry(std::size_t t) {
    const double open = in_.bars[t].open;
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
    const double amount = plan_.rules.position_size_pct * cash_ / 100;
    const double quantity = amount / (plan_.cost_factor * price);
    cash_ -= amount;
    position_ =
        Position{t, price, quantity, amount - price * quantity, stop, trailing, target_level(price, stop, signal_bar)};
    if (plan_.daily_active) {
      const bool same_day = day_count_ && day_count_->day == day;
      day_count_ = DayCount{day, same_day ? day_count_->entries + 1 : 1};
    }
    return true;
  }

  // The higher of the usable stops and its reason; a tie is the stop loss.
  std::optional<std::pair<double, ExitReason>> effective_stop() const {
    const Position& p = *position_;
    const bool stop_usable = plan_.stop_active && p.stop;
    const bool trailing_usable = plan_.trailing_active && p.trailing;
    if (stop_usable && trailing_usable) {
      if (*p.trailing > *p.stop) return std::pair{*p.trailing, ExitReason::trailing_stop};
      return std::pair{*p.stop, ExitReason::stop_loss};
    }
    if (stop_usable) return std::pair{*p.stop, ExitReason::stop_loss};
    if (trailing_usable) return std::pair{*p.trailing, ExitReason::trailing_stop};
    return std::nullopt;
  }

  // Closes the open position when bar t reaches a stop or the target; the entry bar skips the open tests.
  void test_exits(std::size_t t, bool entry_bar) {
    const PriceBar& bar = in_.bars[t];
    const auto stop = effective_stop();
    const bool has_target = plan_.target_active && position_->target.has_value();
    const double target = has_target ? *position_->target : 0;
    if (!entry_bar && stop && bar.open <= stop->first) {
      close(t, bar.open * plan_.sell_factor, stop->second);
    } else if (!entry_bar && has_target && bar.open >= target) {
      close(t, target * plan_.sell_factor, ExitReason::take_profit);
    } else if (stop && bar.low <= stop->first) {
      close(t, stop->first * plan_.sell_factor, stop->second);
    } else if (has_target && bar.high >= target) {
      close(t, target * plan_.sell_factor, ExitReason::take_profit);
    }
  }

  void close(std::size_t t, double exit_price, ExitReason reason) {
    const Position& p = *position_;
    const double exit_fee = plan_.fee * exit_price * p.quantity;
    cash_ += exit_price * p.quantity - exit_fee;
    result_.trades.push_back(
        SimTrade{p.entry_bar, p.entry_price, t, exit_price, p.quantity, p.entry_fee + exit_fee, reason});
    position_.reset();
  }

  void read_signals(std::size_t t) {
    if (!position_) {
      if (in_.entry_signals[t] == StrategySignal::yes) pending_ = Pending::entry;
    } else if (in_.exit_signals && (*in_.exit_signals)[t] == StrategySignal::yes) {
      pending_ = Pending::exit_signal;
    } else if (plan_.time_active && (t + 1) - position_->entry_bar >= *plan_.rules.time_exit_bars) {
      pending_ = Pending::exit_time;
    }
  }

  void ratchet(std::size_t t) {
    auto candidate = distance_level(*plan_.rules.trailing_stop, in_.bars[t].high, plan_.trailing_factor, t);
    if (candidate && position_->trailing) position_->trailing = std::max(*position_->trailing, *candidate);
  }

  const SimulationInput& in_;
  Plan plan_;
  double cash_;
  Pending pending_ = Pending::none;
  std::optional<Position> position_;
  std::optional<DayCount> day_count_;
  SimulationResult result_;
};

bool finite_trade(const SimTrade& t) {
  return std::isfinite(t.entry_price) && std::isfinite(t.exit_price) && std::isfinite(t.fees) &&
         std::isfinite(t.quantity) && t.quantity > 0;
}

Result<void> check_finite(const SimulationResult& r) {
  const bool finite = std::ranges::all_of(r.trades, finite_trade) &&
                      std::ranges::all_of(r.equity, [](double v) { return std::isfinite(v); });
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
