#pragma once
// The Long entry's params compiled into the risk rules of a backtest.
//   auto risk = compile_risk_settings("entry", {{"stop_loss_pct", 1}, {"take_profit_r", 2}}, false, false);
//   risk->stop_loss;     // StopRule::percent(1)
//   risk->take_profit;   // TargetRule::risk_multiple(2)
#include <string_view>

#include "composition/definition.hpp"
#include "strategy/result.hpp"
#include "simulation/risk_settings.hpp"

namespace velmar::strategy {

// Resolves `params` (the node's params; "__appearance" is skipped) against entry_risk_params and
// checks the combination with the connected stop and target levels. Failures ("parameter",
// "conflicting_rules") carry `entry_node_id` in front of the message.
[[nodiscard]] Result<simulation::RiskSettings> compile_risk_settings(std::string_view entry_node_id,
                                                                     const composition::ParamValues& params,
                                                                     bool stop_connected, bool target_connected);

}  // namespace velmar::strategy
