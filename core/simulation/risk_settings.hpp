#pragma once
// The compiled risk rules of one strategy and their JSON form.
//   RiskSettings risk;                                  // position size 100, no rule
//   risk.stop_loss = StopRule::percent(2);
//   risk.to_value();   // {"dailyLimit":null,"positionSizePct":100.0,"stopLoss":{"kind":"percent","value":2.0},...}
#include <cstdint>
#include <optional>

#include "support/json.hpp"

namespace velmar::simulation {

// A stop below the entry price.
struct StopRule {
  enum class Kind : std::uint8_t { percent, atr, level };
  Kind kind = Kind::percent;
  // The percent below the entry price, or the multiple of the ATR; unused by `level`.
  double value = 0;

  [[nodiscard]] static StopRule percent(double value) { return {Kind::percent, value}; }
  [[nodiscard]] static StopRule atr(double multiple) { return {Kind::atr, multiple}; }
  // The connected stop level, read at the signal bar's close.
  [[nodiscard]] static StopRule level() { return {Kind::level, 0}; }

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const StopRule&, const StopRule&) = default;
};

// A target above the entry price.
struct TargetRule {
  enum class Kind : std::uint8_t { percent, risk_multiple, level };
  Kind kind = Kind::percent;
  // The percent above the entry price, or the multiple of the risk; unused by `level`.
  double value = 0;

  [[nodiscard]] static TargetRule percent(double value) { return {Kind::percent, value}; }
  // Entry price plus `value` times (entry price - stop).
  [[nodiscard]] static TargetRule risk_multiple(double value) { return {Kind::risk_multiple, value}; }
  // The connected target level, read at the signal bar's close.
  [[nodiscard]] static TargetRule level() { return {Kind::level, 0}; }

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const TargetRule&, const TargetRule&) = default;
};

// The most filled entries per day; a day starts at midnight of the UTC offset.
struct DailyLimit {
  std::uint64_t entries = 1;
  double utc_offset_hours = 0;

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const DailyLimit&, const DailyLimit&) = default;
};

struct RiskSettings {
  std::optional<StopRule> stop_loss;
  std::optional<StopRule> trailing_stop;
  std::optional<TargetRule> take_profit;
  std::optional<std::uint64_t> time_exit_bars;
  double position_size_pct = 100;
  std::optional<DailyLimit> daily_limit;

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const RiskSettings&, const RiskSettings&) = default;
};

// A risk rule that a simulation can switch off.
enum class RiskRule : std::uint8_t { stop_loss, trailing_stop, take_profit, time_exit, max_entries_per_day };

}  // namespace velmar::simulation
