/*
 * Validates a simulation input before any bar is simulated. A table of small checks runs in order
 * and the first error is returned, so the order decides which error an input with several faults
 * reports. The early checks settle the bar count, prices and list lengths that later checks and
 * the simulation rely on when they index lists by bar. Array checks use the block scan; the rest
 * test single numbers or whether a rule has the data it needs.
 */
#include "simulation/internal/input_checks.hpp"

#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "simulation/internal/scan.hpp"

namespace velmar::simulation::internal {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Both ends are inclusive; NaN and the infinities fail whatever the bounds.
bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

Result<void> check_bar_count(const SimulationInput& in) {
  // The simulation computes `size() - 1` for its last bar, which would wrap around on an empty
  // list.
  if (in.bars.empty() || in.bars.size() > kMaxBars) {
    return fail("bar_count", "Between 1 and " + std::to_string(kMaxBars) + " bars are required.");
  }
  return {};
}

// Every price finite and above 0 with low <= open, close <= high: with low above 0 and high below
// infinity the four bounds give the rest, and a NaN fails a comparison.
bool valid_bar(const PriceBar& b) {
  // The bitwise `&` evaluates all six comparisons without short-circuit branches, which keeps the
  // block loop of `first_invalid` vectorisable.
  return (b.low > 0) & (b.high < kInf) & (b.low <= b.open) & (b.low <= b.close) & (b.open <= b.high) &
         (b.close <= b.high);
}

VELMAR_SCAN_CLONES std::size_t first_invalid_bar(std::span<const PriceBar> bars) {
  return first_invalid(bars.size(), [&](std::size_t k) { return valid_bar(bars[k]); });
}

Result<void> check_bars(const SimulationInput& in) {
  // The scan returns the bar count when every bar passes, so a smaller index is the first bad bar
  // and goes into the message.
  const std::size_t i = first_invalid_bar(in.bars);
  if (i < in.bars.size()) {
    return fail("invalid_bar",
                "Bar " + std::to_string(i) + " must have positive finite prices with low <= open, close <= high.");
  }
  return {};
}

template <class List>
bool one_per_bar(const std::optional<List>& list, std::size_t n) {
  // An absent optional list passes here; the rule checks further down demand the lists that a rule
  // needs.
  return !list || list->size() == n;
}

bool one_per_bar(const std::optional<BarValues>& list, std::size_t n) {
  // The values and their known flags are separate arrays read with the same index, so both must
  // match the bar count.
  return !list || (list->values.size() == n && list->known.size() == n);
}

Result<void> check_lengths(const SimulationInput& in) {
  const std::size_t n = in.bars.size();
  if (in.entry_signals.size() != n || !one_per_bar(in.exit_signals, n) || !one_per_bar(in.atr_series, n) ||
      !one_per_bar(in.stop_levels, n) || !one_per_bar(in.target_levels, n) || !one_per_bar(in.open_times, n)) {
    return fail("length_mismatch", "Signals, ATR, levels and open times must have one value per bar.");
  }
  return {};
}

// Every known value is finite and at least `lo`; NaN fails both bounds.
VELMAR_SCAN_CLONES bool all_known_finite_from(const BarValues& list, double lo) {
  const std::size_t n = list.size();
  auto valid = [&](std::size_t k) {
    const double v = list.values[k];
    // An entry flagged unknown passes whatever its value holds. The bitwise operators keep the
    // test free of branches, as in `valid_bar`.
    return (list.known[k] == 0) | ((v >= lo) & (v < kInf));
  };
  return first_invalid(n, valid) == n;
}

bool all_known_finite_from(const std::optional<BarValues>& list, double lo) {
  return !list || all_known_finite_from(*list, lo);
}

Result<void> check_atr(const SimulationInput& in) {
  // Zero is accepted: it puts an ATR stop at the entry price itself, and the simulation then
  // decides against the bar's open whether to refuse the entry.
  if (!all_known_finite_from(in.atr_series, 0)) {
    return fail("invalid_atr", "ATR values must be finite and non-negative.");
  }
  return {};
}

Result<void> check_levels(const SimulationInput& in) {
  // The lowest finite double as the bound excludes only minus infinity, so zero and negative
  // levels pass; the simulation compares levels with the open when an entry is due.
  constexpr double kLowest = std::numeric_limits<double>::lowest();
  if (!all_known_finite_from(in.stop_levels, kLowest) || !all_known_finite_from(in.target_levels, kLowest)) {
    return fail("invalid_level", "Stop and target levels must be finite.");
  }
  return {};
}

VELMAR_SCAN_CLONES bool increasing(std::span<const std::int64_t> times) {
  // n times have n - 1 neighbouring pairs; the empty case is split off because `size() - 1` would
  // wrap. Equal neighbours fail, so the order is strict.
  const std::size_t steps = times.empty() ? 0 : times.size() - 1;
  return first_invalid(steps, [&](std::size_t k) { return times[k + 1] > times[k]; }) == steps;
}

Result<void> check_times(const SimulationInput& in) {
  if (in.open_times && !increasing(*in.open_times)) {
    return fail("invalid_times", "Open times must increase from bar to bar.");
  }
  return {};
}

Result<void> check_start(const SimulationInput& in) {
  // A start equal to the bar count is allowed and means that no bar is tradable.
  if (in.first_tradable_bar > in.bars.size())
    return fail("invalid_start", "The first tradable bar is beyond the data.");
  return {};
}

Result<void> check_capital(const SimulationInput& in) {
  if (!within(in.initial_capital, 1, 1e12))
    return fail("invalid_capital", "Initial capital must be between 1 and 1e12.");
  return {};
}

Result<void> check_costs(const SimulationInput& in) {
  // At most 5 percent slippage keeps the simulation's sell factor, 1 - slippage / 100, at 0.95 or
  // more, so exit prices stay positive.
  if (!within(in.fee_pct, 0, 5) || !within(in.slippage_pct, 0, 5)) {
    return fail("invalid_costs", "Fee and slippage must be between 0 and 5 percent.");
  }
  return {};
}

// The distance and ATR checks shared by the stop loss and the trailing stop.
Result<void> check_stop_distance(const std::optional<StopRule>& rule, const char* label, const SimulationInput& in) {
  // A level stop has no distance to test; `check_level_lists` checks that its list is present.
  if (!rule || rule->kind == StopRule::Kind::level) return {};
  // The same range serves percents and ATR multiples. For a percent, 99 still leaves a stop at 1
  // percent of the price, above zero.
  if (!within(rule->value, 0.01, 99)) {
    return fail("invalid_rule", std::string(label) + " distance must be between 0.01 and 99.");
  }
  if (rule->kind == StopRule::Kind::atr && !in.atr_series) {
    return fail("missing_atr", std::string(label) + " uses ATR but no ATR series was provided.");
  }
  return {};
}

Result<void> check_stop_loss(const SimulationInput& in) {
  return check_stop_distance(in.rules.stop_loss, "Stop loss", in);
}

Result<void> check_trailing_stop(const SimulationInput& in) {
  const auto& trailing = in.rules.trailing_stop;
  // This must come before the shared check, which lets the level kind through without an error.
  if (trailing && trailing->kind == StopRule::Kind::level) {
    return fail("invalid_rule", "A trailing stop follows the price by a distance, not at a price level.");
  }
  return check_stop_distance(trailing, "Trailing stop", in);
}

Result<void> check_level_lists(const SimulationInput& in) {
  const auto& stop = in.rules.stop_loss;
  // The rule checks do not look at `disabled_rules`: a rule that is switched off must still be
  // complete. A disabled stop loss can still be needed, since a risk-multiple target is measured
  // from it.
  if (stop && stop->kind == StopRule::Kind::level && !in.stop_levels) {
    return fail("missing_level", "The stop loss is a price level but no stop levels were provided.");
  }
  const auto& target = in.rules.take_profit;
  if (target && target->kind == TargetRule::Kind::level && !in.target_levels) {
    return fail("missing_level", "The take profit is a price level but no target levels were provided.");
  }
  return {};
}

Result<void> check_daily_limit(const SimulationInput& in) {
  const auto& limit = in.rules.daily_limit;
  if (!limit) return {};
  // The offset range is checked here because the simulation turns it into milliseconds and shifts
  // days by it, which assumes an offset shorter than a day.
  if (limit->entries < 1 || limit->entries > 1'000 || !within(limit->utc_offset_hours, -12, 14)) {
    return fail("invalid_rule",
                "The daily limit must allow 1 to 1,000 entries with a UTC offset from -12 to 14 hours.");
  }
  if (!in.open_times) return fail("missing_times", "A daily limit needs the open time of each bar.");
  return {};
}

Result<void> check_take_profit(const SimulationInput& in) {
  const auto& target = in.rules.take_profit;
  if (!target || target->kind == TargetRule::Kind::level) return {};
  if (!within(target->value, 0.01, 10'000)) return fail("invalid_rule", "Take profit must be between 0.01 and 10,000.");
  // The target is the entry price plus a multiple of the distance to the stop, so without a stop
  // rule there is nothing to multiply.
  if (target->kind == TargetRule::Kind::risk_multiple && !in.rules.stop_loss) {
    return fail("missing_stop", "A take profit measured in risk multiples needs a stop loss.");
  }
  return {};
}

Result<void> check_time_exit(const SimulationInput& in) {
  const auto& bars = in.rules.time_exit_bars;
  // The simulation counts the entry bar as the first one held, so a limit of 1 makes the exit
  // pending at the entry bar's close.
  if (bars && (*bars < 1 || *bars > 100'000))
    return fail("invalid_rule", "Time exit must be between 1 and 100,000 bars.");
  return {};
}

Result<void> check_position_size(const SimulationInput& in) {
  if (!within(in.rules.position_size_pct, 1, 100)) {
    return fail("invalid_rule", "Position size must be between 1 and 100 percent.");
  }
  return {};
}

using Check = Result<void> (*)(const SimulationInput&);

// `check_bar_count` stays first, and `check_lengths` must precede the ATR, level and time scans,
// which index the lists it has measured. A new check takes effect only once it is listed here.
constexpr Check kChecks[] = {
    check_bar_count,   check_bars,        check_lengths,   check_atr,           check_levels,        check_times,
    check_start,       check_capital,     check_costs,     check_stop_loss,     check_trailing_stop, check_level_lists,
    check_daily_limit, check_take_profit, check_time_exit, check_position_size,
};

}  // namespace

Result<void> check_simulation_input(const SimulationInput& input) {
  for (Check check : kChecks) VELMAR_CHECK(check(input));
  return {};
}

}  // namespace velmar::simulation::internal
