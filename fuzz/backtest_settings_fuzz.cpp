// The backtest settings reader, straight and as the `settings` argument of a run command. The
// settings as used (defaults applied) read back to settings written the same way.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "strategy/backtest_settings.hpp"
#include "support/json_reader.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = support::parse_json(fuzz::text_of(data, size));
  if (!value) return 0;
  auto settings = support::decode::from_value(strategy::backtest_settings_reader, *value);
  auto argument = strategy::settings_argument("strategy_backtest_csv", support::Json{{"settings", *value}});
  fuzz::require(settings.has_value() == argument.has_value(), "the argument reads as the settings do");
  if (!settings) return 0;
  fuzz::require(*argument == *settings, "the argument reads equal to the settings");
  const support::Json used = settings->to_value();
  auto again = support::decode::from_value(strategy::backtest_settings_reader, used);
  fuzz::require(again.has_value(), "the settings as used read back");
  fuzz::require(again->to_value() == used, "the settings as used read back equal");
  fuzz::require(strategy::effective_event_window(*again) == strategy::effective_event_window(*settings),
                "the event window survives");
  return 0;
}
