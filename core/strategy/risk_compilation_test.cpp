/*
 * Runs `compile_risk_settings` over one table that holds both valid settings and refusals.
 * `outcome` reduces each result to a string, the rules' JSON or the error's display text, so each
 * row needs only its inputs and one expected text. The same node id, n7, is used throughout and
 * must appear in the refusals.
 */
#include "strategy/risk_compilation.hpp"

#include <gtest/gtest.h>

#include "support/json.hpp"

namespace velmar::strategy {
namespace {

using support::Json;

struct Case {
  composition::ParamValues params;
  bool stop_connected = false;
  bool target_connected = false;
  const char* expected;  // the rules' JSON, or "code: message"
};

// The display text puts the code first, then the node id added as context, then the message.
std::string outcome(const Case& c) {
  auto risk = compile_risk_settings("n7", c.params, c.stop_connected, c.target_connected);
  return risk ? support::json_to_vec(risk->to_value()).value() : risk.error().display();
}

TEST(CompileRiskSettings, RulesFromParams) {
  // The first rows show what zero and defaults do: no params give a position size of 100 and no
  // rules, and an offset of 5.5 shows up only once max_entries_per_day is set. The first conflict
  // row breaks three rules and the second breaks three as well, yet each reports only the
  // earliest. The unknown stop_size row also has a take_profit_r without a stop, which proves that
  // params are resolved before combinations are checked. 0.005 lies within 0 to 99 but is half a
  // step of 0.01, and 1.5 entries is not a whole step of 1.
  const Case cases[] = {
      {{},
       false,
       false,
       R"({"dailyLimit":null,"positionSizePct":100.0,)"
       R"("stopLoss":null,"takeProfit":null,"timeExitBars":null,"trailingStop":null})"},
      {{{"day_utc_offset", 5.5}},
       false,
       false,
       R"({"dailyLimit":null,"positionSizePct":100.0,)"
       R"("stopLoss":null,"takeProfit":null,"timeExitBars":null,"trailingStop":null})"},
      {{{"day_utc_offset", 5.5}, {"max_entries_per_day", 3}},
       false,
       false,
       R"({"dailyLimit":{"entries":3,"utcOffsetHours":5.5},"positionSizePct":100.0,)"
       R"("stopLoss":null,"takeProfit":null,"timeExitBars":null,"trailingStop":null})"},
      {{{"take_profit_r", 2}, {"stop_loss_pct", 1}, {"__appearance", Json{{"tag", "x"}}}},
       false,
       false,
       R"({"dailyLimit":null,"positionSizePct":100.0,"stopLoss":{"kind":"percent","value":1.0},)"
       R"("takeProfit":{"kind":"risk_multiple","value":2.0},"timeExitBars":null,"trailingStop":null})"},
      {{{"take_profit_r", 1.5}},
       true,
       false,
       R"({"dailyLimit":null,"positionSizePct":100.0,"stopLoss":{"kind":"level"},)"
       R"("takeProfit":{"kind":"risk_multiple","value":1.5},"timeExitBars":null,"trailingStop":null})"},
      {{{"trailing_stop_pct", 3}, {"time_exit_bars", 12}, {"position_size_pct", 25}},
       false,
       true,
       R"({"dailyLimit":null,"positionSizePct":25.0,"stopLoss":null,)"
       R"("takeProfit":{"kind":"level"},"timeExitBars":12,"trailingStop":{"kind":"percent","value":3.0}})"},
      {{{"take_profit_pct", 5}},
       false,
       false,
       R"({"dailyLimit":null,"positionSizePct":100.0,"stopLoss":null,)"
       R"("takeProfit":{"kind":"percent","value":5.0},"timeExitBars":null,"trailingStop":null})"},
      // Conflicts, in the order they are checked.
      {{{"stop_loss_pct", 1}, {"take_profit_pct", 1}, {"take_profit_r", 1}},
       true,
       true,
       "conflicting_rules: n7: Use a stop loss percentage or a connected stop level, not both."},
      {{{"take_profit_pct", 1}, {"take_profit_r", 1}},
       false,
       true,
       "conflicting_rules: n7: Use a take profit percentage or a take profit in multiples of the risk, not both."},
      {{{"take_profit_pct", 5}},
       false,
       true,
       "conflicting_rules: n7: Use a connected target level or a take profit setting, not both."},
      {{{"take_profit_r", 2}},
       false,
       false,
       "conflicting_rules: n7: A take profit in multiples of the risk needs a stop loss or a connected stop level."},
      // Parameter failures come first and carry the node id.
      {{{"stop_size", 1}, {"take_profit_r", 2}}, false, false, "parameter: n7: Unknown parameter: stop_size"},
      {{{"stop_loss_pct", 0.005}}, false, false, "parameter: n7: stop_loss_pct must be between 0 and 99, step 0.01."},
      {{{"max_entries_per_day", 1.5}},
       false,
       false,
       "parameter: n7: max_entries_per_day must be between 0 and 1000, step 1."},
  };
  // The params are printed on a mismatch, because the node id is the same in each row and would
  // not tell them apart.
  for (const auto& c : cases) EXPECT_EQ(outcome(c), c.expected) << Json(c.params).dump();
}

}  // namespace
}  // namespace velmar::strategy
