#pragma once
// The settings of a backtest run: capital, costs, the held-out part and the event window.
//   BacktestSettings s{.initial_capital = 10'000, .fee_pct = 0.1, .slippage_pct = 0.05};
//   EventWindow w = effective_event_window(s);   // 60 before, 240 after when none is given
//   support::Json echo = s.to_value();
#include <cstdint>
#include <optional>

#include "support/json.hpp"

namespace velmar::strategy {

// Minutes before and after an announced event that count as near it.
struct EventWindow {
  std::uint32_t before_minutes = 60;
  std::uint32_t after_minutes = 240;

  // {"afterMinutes", "beforeMinutes"}.
  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const EventWindow&, const EventWindow&) = default;
};

struct BacktestSettings {
  double initial_capital = 0;
  // Per side, percent of the traded value.
  double fee_pct = 0;
  // Per side, percent of the price.
  double slippage_pct = 0;
  // Share of the tradable candles held out at the end, percent; 0 = none.
  double holdout_pct = 0;
  // Every candle opening at or after this instant (Unix milliseconds) is held out.
  std::optional<std::int64_t> holdout_from;
  std::optional<EventWindow> event_window;

  // The settings as used: {"eventWindow" (defaults applied), "feePct", "holdoutFrom" (or null),
  // "holdoutPct", "initialCapital", "slippagePct"}.
  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const BacktestSettings&, const BacktestSettings&) = default;
};

// The settings' window, or 60 minutes before and 240 after.
[[nodiscard]] EventWindow effective_event_window(const BacktestSettings& settings);

}  // namespace velmar::strategy
