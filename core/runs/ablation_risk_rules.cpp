/*
 * Turns risk settings into a list of the rules they hold, each with a readable label, and gives
 * each rule a fixed text value. The list builder checks the optional settings one after another
 * and leaves the wording that depends on a rule's kind to the small label helpers. Numbers pass
 * through format_plain, so 2 reads "2%" and 1.5 reads "1.5 R".
 */
#include "runs/ablation_risk_rules.hpp"

#include <cmath>

#include "support/number_format.hpp"

namespace velmar::runs {

using simulation::RiskRule;
using simulation::StopRule;
using simulation::TargetRule;
using support::format_plain;

namespace {

// Returns only what follows the rule's name, with its own leading space. The level text is added
// as it comes, so the caller must supply that space, as in " at Lowest". An ATR stop gets no
// detail.
std::string stop_detail(const StopRule& stop, std::string_view level_text) {
  switch (stop.kind) {
    case StopRule::Kind::percent:
      return " " + format_plain(stop.value) + "%";
    case StopRule::Kind::level:
      return std::string(level_text);
    case StopRule::Kind::atr:
      break;
  }
  return "";
}

// The level kind leaves the switch and gets the caller's text added directly, without a space in
// between.
std::string take_profit_label(const TargetRule& target, std::string_view level_text) {
  switch (target.kind) {
    case TargetRule::Kind::percent:
      return "Take profit " + format_plain(target.value) + "%";
    case TargetRule::Kind::risk_multiple:
      return "Take profit " + format_plain(target.value) + " R";
    case TargetRule::Kind::level:
      break;
  }
  return "Take profit" + std::string(level_text);
}

std::string daily_limit_label(const simulation::DailyLimit& limit) {
  std::string offset;
  if (limit.utc_offset_hours != 0) {
    // The sign is written separately and the number without it, so -5 gives "UTC-5" and 5.5 gives
    // "UTC+5.5".
    offset = std::string(" from midnight UTC") + (limit.utc_offset_hours > 0 ? "+" : "-") +
             format_plain(std::abs(limit.utc_offset_hours));
  }
  return "At most " + std::to_string(limit.entries) + (limit.entries == 1 ? " entry" : " entries") + " per day" +
         offset;
}

}  // namespace

// The views point at string literals, so they stay valid after the call. A value outside the five
// rules gives an empty text.
std::string_view risk_rule_value(RiskRule rule) {
  switch (rule) {
    case RiskRule::stop_loss:
      return "stop_loss";
    case RiskRule::trailing_stop:
      return "trailing_stop";
    case RiskRule::take_profit:
      return "take_profit";
    case RiskRule::time_exit:
      return "time_exit";
    case RiskRule::max_entries_per_day:
      return "max_entries_per_day";
  }
  return "";
}

// The order of the checks below is the order of the result, and a rule that is not set adds
// nothing. Stop loss and trailing stop share one level text; take profit has its own.
std::vector<RiskRuleCandidate> risk_rule_candidates(const simulation::RiskSettings& risk,
                                                    std::string_view stop_level_text,
                                                    std::string_view target_level_text) {
  std::vector<RiskRuleCandidate> out;
  if (risk.stop_loss) out.push_back({RiskRule::stop_loss, "Stop loss" + stop_detail(*risk.stop_loss, stop_level_text)});
  if (risk.trailing_stop) {
    out.push_back({RiskRule::trailing_stop, "Trailing stop" + stop_detail(*risk.trailing_stop, stop_level_text)});
  }
  if (risk.take_profit) out.push_back({RiskRule::take_profit, take_profit_label(*risk.take_profit, target_level_text)});
  if (risk.time_exit_bars) {
    out.push_back({RiskRule::time_exit, "Time exit " + std::to_string(*risk.time_exit_bars) + " bars"});
  }
  if (risk.daily_limit) out.push_back({RiskRule::max_entries_per_day, daily_limit_label(*risk.daily_limit)});
  return out;
}

}  // namespace velmar::runs
