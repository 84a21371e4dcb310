// Market workspace commands and the built-in pair and instrument lists.
#include "app/commands/areas.hpp"
#include "editor/market_identities.hpp"

namespace velmar::app {

std::vector<Command> market_commands() {
  using enum ThreadClass;
  const record_list candles{"candles", "struct LiveCandle"};
  return {
      command("market_symbols", inline_body, [] { return answer_json(editor::market_reference_identities()); }),
      unavailable("market_pairs", inline_body),
      unavailable("market_chart", pool, text{"symbol"}, text{"interval"}),
      unavailable("market_tickers", pool, text_list{"symbols"}),
      unavailable("market_older_candles", pool, text{"symbol"}, text{"interval"}, i64{"before"}),
      unavailable("market_heikin_ashi", pool, candles),
      unavailable("market_export_candles", pool, app_handle{}, text{"fileName"}, text{"base"}, text{"quote"}, candles),
      unavailable("market_indicators", pool, i64_list{"openTimes"}, number_list{"closes"}, u32{"intervalSeconds"},
                  text{"quote"}, record_list{"requests", "internally tagged enum IndicatorRequest"}),
  };
}

}  // namespace velmar::app
