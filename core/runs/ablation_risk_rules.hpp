#pragma once
// The risk rules an ablation switches off one at a time, and their labels.
//   for (const RiskRuleCandidate& c : risk_rule_candidates(compiled.risk, stop_text, target_text)) ...
//   risk_rule_value(simulation::RiskRule::time_exit);   // "time_exit"
#include <string>
#include <string_view>
#include <vector>

#include "simulation/risk_settings.hpp"

namespace velmar::runs {

// "stop_loss", "trailing_stop", "take_profit", "time_exit" or "max_entries_per_day".
[[nodiscard]] std::string_view risk_rule_value(simulation::RiskRule rule);

struct RiskRuleCandidate {
  simulation::RiskRule rule;
  std::string label;  // "Stop loss 2%", "Take profit 1.5 R", "At most 1 entry per day from midnight UTC-5", ...
};

// One candidate per rule the settings hold, in the order stop loss, trailing stop, take profit,
// time exit, daily limit. The level texts name the nodes connected to the Long entry's "stop" and
// "target" inputs (" at ..."), used by rules of the level kind.
[[nodiscard]] std::vector<RiskRuleCandidate> risk_rule_candidates(const simulation::RiskSettings& risk,
                                                                  std::string_view stop_level_text,
                                                                  std::string_view target_level_text);

}  // namespace velmar::runs
