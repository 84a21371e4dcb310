#pragma once
// The settings of a backtest run: capital, costs, the held-out part and the event window, and
// their strict readers (object form, or the fields in order as an array).
//   BacktestSettings s{.initial_capital = 10'000, .fee_pct = 0.1, .slippage_pct = 0.05};
//   EventWindow w = effective_event_window(s);   // 60 before, 240 after when none is given
//   auto read = settings_argument("strategy_backtest_csv", args);   // or the rejection text
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.hpp"
#include "support/json_decode.hpp"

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

// {beforeMinutes, afterMinutes} or exactly [before, after]; both required, unknown keys refused.
struct EventWindowReader {
  using value_type = EventWindow;
  [[nodiscard]] support::decode::DecodeResult<EventWindow> read(const support::Json& value,
                                                              const support::decode::DecodeContext& cx) const;
};
// {initialCapital, feePct, slippagePct, holdoutPct?, holdoutFrom?, eventWindow?} or those fields in
// order as an array of 3 to 6; unknown keys refused, a null holdoutPct refused.
struct BacktestSettingsReader {
  using value_type = BacktestSettings;
  [[nodiscard]] support::decode::DecodeResult<BacktestSettings> read(const support::Json& value,
                                                                   const support::decode::DecodeContext& cx) const;
};
inline constexpr EventWindowReader event_window_reader{};
inline constexpr BacktestSettingsReader backtest_settings_reader{};

// The `settings` key of a command's arguments, or the rejection text
// "invalid args `settings` for command `{command}`: {reason}".
[[nodiscard]] std::expected<BacktestSettings, std::string> settings_argument(std::string_view command,
                                                                             const support::Json& args);

}  // namespace velmar::strategy
