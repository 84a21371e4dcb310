// Market workspace commands and the built-in pair and instrument lists.
#include "app/commands/areas.hpp"
#include "binance/pair_catalog.hpp"
#include "editor/market_identities.hpp"
#include "support/json_writer.hpp"

namespace velmar::app {
namespace {

// The catalog as MarketPair records, their keys in declared order.
Answer market_pairs() {
  support::JsonWriter writer({}, 2048);
  writer.begin_array();
  for (const binance::MarketPair& pair : binance::pair_catalog()) {
    writer.begin_object();
    writer.field("symbol", pair.symbol);
    writer.field("name", pair.name);
    writer.field("group", pair.group);
    writer.field("words", pair.words);
    writer.field("quoteCurrency", pair.quote_currency);
    writer.end_object();
  }
  writer.end_array();
  auto text = std::move(writer).finish();
  if (!text) return std::unexpected(text.error().text());
  return JsonText{std::move(*text)};
}

}  // namespace

std::vector<Command> market_commands() {
  using enum ThreadClass;
  const record_list candles{"candles", "struct LiveCandle"};
  return {
      command("market_symbols", inline_body, [] { return answer_json(editor::market_reference_identities()); }),
      command("market_pairs", inline_body, market_pairs),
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
