/*
 * Writes the risk rules as JSON. Each rule emits its kind and only the numbers that kind uses, and
 * the settings object nests them, with null for a rule that is not set, so its set of keys is the
 * same for every strategy.
 */
#include "simulation/risk_settings.hpp"

#include "simulation/json_number.hpp"

namespace velmar::simulation {

namespace {

using support::Json;

template <class Rule>
Json optional_value(const std::optional<Rule>& rule) {
  return rule ? rule->to_value() : Json(nullptr);
}

}  // namespace

Json StopRule::to_value() const {
  switch (kind) {
    case Kind::percent:
      return {{"kind", "percent"}, {"value", float_value(value)}};
    case Kind::atr:
      // The ATR factor goes under `multiple`, not `value`, so a reader must look at `kind` before
      // picking the key.
      return {{"kind", "atr"}, {"multiple", float_value(value)}};
    case Kind::level:
      break;
  }
  return {{"kind", "level"}};
}

Json TargetRule::to_value() const {
  switch (kind) {
    case Kind::percent:
      return {{"kind", "percent"}, {"value", float_value(value)}};
    case Kind::risk_multiple:
      return {{"kind", "risk_multiple"}, {"value", float_value(value)}};
    case Kind::level:
      break;
  }
  return {{"kind", "level"}};
}

Json DailyLimit::to_value() const { return {{"entries", entries}, {"utcOffsetHours", float_value(utc_offset_hours)}}; }

Json RiskSettings::to_value() const {
  return {{"stopLoss", optional_value(stop_loss)},
          {"trailingStop", optional_value(trailing_stop)},
          {"takeProfit", optional_value(take_profit)},
          {"timeExitBars", time_exit_bars ? Json(*time_exit_bars) : Json(nullptr)},
          {"positionSizePct", float_value(position_size_pct)},
          {"dailyLimit", optional_value(daily_limit)}};
}

}  // namespace velmar::simulation
