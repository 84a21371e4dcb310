/*
 * Reads backtest settings from JSON and writes them back with the default event window filled in.
 * The public readers forward to record readers that are built once, on first use, and the settings
 * reader nests the event window reader for its last field. Reading settles fields and types but
 * not ranges, so a negative fee is read as given.
 */
#include "strategy/backtest_settings.hpp"

namespace velmar::strategy {

using support::Json;
namespace decode = support::decode;

namespace {

// Refusing unknown keys exposes a misspelling: {"holdout":10} is an error instead of a run with a
// holdoutPct of 0.
constexpr decode::KeyPolicy kStrict{decode::UnknownKeys::refuse, decode::DuplicateFields::refuse};

const auto& window_record() {
  static const auto reader = decode::record<EventWindow>(
      "EventWindow", kStrict, decode::field("beforeMinutes", &EventWindow::before_minutes, decode::u32),
      decode::field("afterMinutes", &EventWindow::after_minutes, decode::u32));
  return reader;
}

const auto& settings_record() {
  // The field order is also the order of the array form: [10000,0.1,0.05,20] sets holdoutPct to
  // 20, so moving a line here changes what stored arrays mean.
  static const auto reader = decode::record<BacktestSettings>(
      "BacktestSettings", kStrict, decode::field("initialCapital", &BacktestSettings::initial_capital, decode::f64),
      decode::field("feePct", &BacktestSettings::fee_pct, decode::f64),
      decode::field("slippagePct", &BacktestSettings::slippage_pct, decode::f64),
      decode::optional_field("holdoutPct", &BacktestSettings::holdout_pct, decode::f64),
      decode::optional_field("holdoutFrom", &BacktestSettings::holdout_from, decode::optional(decode::i64)),
      decode::optional_field("eventWindow", &BacktestSettings::event_window, decode::optional(event_window_reader)));
  return reader;
}

}  // namespace

Json EventWindow::to_value() const { return Json{{"beforeMinutes", before_minutes}, {"afterMinutes", after_minutes}}; }

// An unset window is written as 60 and 240, so settings read back from this value hold a window
// and no longer compare equal to the original.
Json BacktestSettings::to_value() const {
  return Json{{"initialCapital", initial_capital},
              {"feePct", fee_pct},
              {"slippagePct", slippage_pct},
              {"holdoutPct", holdout_pct},
              {"holdoutFrom", holdout_from ? Json(*holdout_from) : Json(nullptr)},
              {"eventWindow", effective_event_window(*this).to_value()}};
}

EventWindow effective_event_window(const BacktestSettings& settings) { return settings.event_window.value_or(EventWindow{}); }

decode::DecodeResult<EventWindow> EventWindowReader::read(const Json& value, const decode::DecodeContext& cx) const {
  return window_record().read(value, cx);
}

decode::DecodeResult<BacktestSettings> BacktestSettingsReader::read(const Json& value,
                                                                  const decode::DecodeContext& cx) const {
  return settings_record().read(value, cx);
}

std::expected<BacktestSettings, std::string> settings_argument(std::string_view command, const Json& args) {
  return decode::argument(args, command, "settings", backtest_settings_reader);
}

}  // namespace velmar::strategy
