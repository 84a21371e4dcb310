/*
 * Turns the entry node's params into backtest risk rules in a fixed order: resolve the params,
 * read them as plain numbers, refuse contradictory settings, then build the rules. Zero means
 * "off" for the stops, targets, time exit and daily limit. The order matters because `rules_of`
 * takes the first setting that applies and ignores the rest, so it relies on `check_combination`
 * having refused conflicts.
 */
#include "strategy/risk_compilation.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "composition/resolve_params.hpp"
#include "strategy/strategy_nodes.hpp"

namespace velmar::strategy {

namespace {

using simulation::DailyLimit;
using simulation::RiskSettings;
using simulation::StopRule;
using simulation::TargetRule;

// Truncates toward zero, clamped to the range of u64 (NaN gives 0).
std::uint64_t saturating_u64(double v) {
  // Written as a negation so that NaN, which fails every ordering comparison, also returns 0; `v
  // <= 0` would let it reach the cast.
  if (!(v > 0)) return 0;
  // The bound is 2^64, which a double holds exactly. Casting that value or a larger one to u64 is
  // undefined, so it is clamped first.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

struct RuleParams {
  double stop_loss_pct;
  double trailing_stop_pct;
  double take_profit_pct;
  double take_profit_r;
  double time_exit_bars;
  double max_entries_per_day;
  double day_utc_offset;
  double position_size_pct;
};

// `at` throws on a missing id, so the resolved params must hold all eight ids, including those the
// node did not set.
RuleParams read_rule_params(const composition::ParamValues& resolved) {
  auto number = [&](const char* id) { return resolved.at(id).get<double>(); };
  return {number("stop_loss_pct"),  number("trailing_stop_pct"), number("take_profit_pct"),
          number("take_profit_r"),  number("time_exit_bars"),    number("max_entries_per_day"),
          number("day_utc_offset"), number("position_size_pct")};
}

Result<void> check_combination(const RuleParams& p, bool stop_connected, bool target_connected) {
  const bool stop_pct = p.stop_loss_pct > 0;
  const bool target_pct = p.take_profit_pct > 0;
  const bool target_r = p.take_profit_r > 0;
  if (stop_connected && stop_pct) {
    return fail("conflicting_rules", "Use a stop loss percentage or a connected stop level, not both.");
  }
  if (target_pct && target_r) {
    return fail("conflicting_rules",
                "Use a take profit percentage or a take profit in multiples of the risk, not both.");
  }
  if (target_connected && (target_pct || target_r)) {
    return fail("conflicting_rules", "Use a connected target level or a take profit setting, not both.");
  }
  // A multiple of the risk needs a stop to measure the risk from. A trailing stop alone does not
  // count: take_profit_r 2 with trailing_stop_pct 3 is still refused.
  if (target_r && !stop_connected && !stop_pct) {
    return fail("conflicting_rules",
                "A take profit in multiples of the risk needs a stop loss or a connected stop level.");
  }
  return {};
}

RiskSettings rules_of(const RuleParams& p, bool stop_connected, bool target_connected) {
  RiskSettings risk;
  if (stop_connected) {
    risk.stop_loss = StopRule::level();
  } else if (p.stop_loss_pct > 0) {
    risk.stop_loss = StopRule::percent(p.stop_loss_pct);
  }
  if (target_connected) {
    risk.take_profit = TargetRule::level();
  } else if (p.take_profit_pct > 0) {
    risk.take_profit = TargetRule::percent(p.take_profit_pct);
  } else if (p.take_profit_r > 0) {
    risk.take_profit = TargetRule::risk_multiple(p.take_profit_r);
  }
  if (p.trailing_stop_pct > 0) risk.trailing_stop = StopRule::percent(p.trailing_stop_pct);
  if (p.time_exit_bars > 0) risk.time_exit_bars = saturating_u64(p.time_exit_bars);
  // The UTC offset is carried only inside a daily limit; with max_entries_per_day 0 it has no
  // effect.
  if (p.max_entries_per_day > 0) risk.daily_limit = DailyLimit{saturating_u64(p.max_entries_per_day), p.day_utc_offset};
  risk.position_size_pct = p.position_size_pct;
  return risk;
}

}  // namespace

Result<RiskSettings> compile_risk_settings(std::string_view entry_node_id, const composition::ParamValues& params,
                                           bool stop_connected, bool target_connected) {
  // The editor's key is removed from a copy, since the resolver refuses params it does not know
  // and the caller's map is const.
  composition::ParamValues given = params;
  given.erase("__appearance");
  auto resolved = composition::resolve_params(entry_risk_params(), given);
  if (!resolved) return fail(std::move(resolved).error().in_context(entry_node_id));
  const RuleParams rule_params = read_rule_params(*resolved);
  if (auto checked = check_combination(rule_params, stop_connected, target_connected); !checked) {
    return fail(std::move(checked).error().in_context(entry_node_id));
  }
  return rules_of(rule_params, stop_connected, target_connected);
}

}  // namespace velmar::strategy
