/*
 * Pins the exact JSON text of the risk rules: the defaults, each kind of rule by itself, and a
 * full settings object. Whole strings are compared, so a renamed key, a changed order or a
 * different number format fails a test.
 */
#include "simulation/risk_settings.hpp"

#include <gtest/gtest.h>

#include "support/json.hpp"

namespace velmar::simulation {
namespace {

std::string compact(const support::Json& value) { return support::json_to_vec(value).value(); }

// Only the position size has a default value; the optional rules must appear as null and not be
// left out.
TEST(RiskSettingsJson, DefaultHoldsOnlyThePositionSize) {
  EXPECT_EQ(compact(RiskSettings{}.to_value()),
            R"({"dailyLimit":null,"positionSizePct":100.0,"stopLoss":null,"takeProfit":null,)"
            R"("timeExitBars":null,"trailingStop":null})");
}

TEST(RiskSettingsJson, EveryRuleKind) {
  struct Case {
    support::Json value;
    const char* expected;
  };
  // Counts are written as integers and the other numbers as floats, so a limit of 1 entry at
  // offset 0 gives 1 and 0.0.
  const Case cases[] = {
      {StopRule::percent(2).to_value(), R"({"kind":"percent","value":2.0})"},
      {StopRule::atr(1.5).to_value(), R"({"kind":"atr","multiple":1.5})"},
      {StopRule::level().to_value(), R"({"kind":"level"})"},
      {TargetRule::percent(5).to_value(), R"({"kind":"percent","value":5.0})"},
      {TargetRule::risk_multiple(2).to_value(), R"({"kind":"risk_multiple","value":2.0})"},
      {TargetRule::level().to_value(), R"({"kind":"level"})"},
      {DailyLimit{3, 5.5}.to_value(), R"({"entries":3,"utcOffsetHours":5.5})"},
      {DailyLimit{1, 0}.to_value(), R"({"entries":1,"utcOffsetHours":0.0})"},
  };
  for (const auto& c : cases) EXPECT_EQ(compact(c.value), c.expected);
}

TEST(RiskSettingsJson, FullSettings) {
  // The initialiser follows the declaration order of the fields: stop loss, trailing stop, take
  // profit, time exit, position size, daily limit. Reordering the struct would change what these
  // values mean.
  RiskSettings risk{StopRule::level(), StopRule::percent(1), TargetRule::risk_multiple(1.5), 12, 50, DailyLimit{2, -5}};
  EXPECT_EQ(compact(risk.to_value()),
            R"({"dailyLimit":{"entries":2,"utcOffsetHours":-5.0},"positionSizePct":50.0,)"
            R"("stopLoss":{"kind":"level"},"takeProfit":{"kind":"risk_multiple","value":1.5},)"
            R"("timeExitBars":12,"trailingStop":{"kind":"percent","value":1.0}})");
}

}  // namespace
}  // namespace velmar::simulation
