// Market workspace commands: the built-in pair and instrument lists, tickers, charts and their
// older pages, the candle tools and the chart indicators. Each network call builds its own agent;
// a failure of the market data client reaches the page as its message alone.
#include "app/commands/areas.hpp"
#include "app/report_files.hpp"
#include "binance/chart_tools.hpp"
#include "binance/market_records.hpp"
#include "binance/pair_catalog.hpp"
#include "editor/market_identities.hpp"
#include "support/clock.hpp"
#include "support/text.hpp"

namespace velmar::app {
namespace {

using binance::LiveCandle;

// A record list read at the boundary by its reader, refused with the reader's message.
template <class T, auto Read>
struct read_list {
  std::string_view key;
  using value_type = std::vector<T>;
  [[nodiscard]] Result<std::vector<T>> decode(const Args& args) const {
    const nlohmann::json* value = args.find(key);
    if (value == nullptr) return std::unexpected(args.missing(key));
    auto list = Read(*value);
    if (!list) return std::unexpected(args.invalid(key, list.error().message));
    return std::move(*list);
  }
};
using live_candles = read_list<LiveCandle, binance::read_live_candles>;
using indicator_requests = read_list<binance::IndicatorRequest, binance::read_indicator_requests>;

Answer answer_written(support::JsonResult<std::string> text) {
  if (!text) return std::unexpected(text.error().text());
  return JsonText{std::move(*text)};
}

// The client's result as its JSON record, or its message alone.
template <class T, class Write>
Answer answer_record(const support::Result<T>& result, Write write) {
  if (!result) return std::unexpected(result.error().message);
  return answer_written(write(*result));
}

// The system clock in Unix milliseconds; a clock set before 1970 is refused.
std::expected<std::int64_t, std::string> now_millis() {
  const std::int64_t now = support::SystemClock().now_millis();
  if (now < 0) return std::unexpected<std::string>("The system clock is set before 1970.");
  return now;
}

// A fresh agent for one call, on the exchange's endpoints as the application knows them.
struct ExchangeCall {
  explicit ExchangeCall(const AppHandle& app)
      : endpoints(binance::Endpoints::at(app.services.binance_api, app.services.binance_archive)),
        agent(binance::exchange_agent(endpoints)),
        get(*agent, endpoints) {}
  binance::Endpoints endpoints;
  std::unique_ptr<http::Agent> agent;
  binance::AgentGet get;
};

Answer market_tickers(const AppHandle* app, const std::vector<std::string>& symbols) {
  const ExchangeCall call(*app);
  auto now = now_millis();
  if (!now) return std::unexpected(std::move(now).error());
  return answer_record(binance::fetch_tickers(call.get, symbols, *now), binance::ticker_batch_json);
}

Answer market_chart(const AppHandle* app, const std::string& symbol, const std::string& interval) {
  const ExchangeCall call(*app);
  auto now = now_millis();
  if (!now) return std::unexpected(std::move(now).error());
  return answer_record(binance::live_chart(call.get, symbol, interval, *now), binance::market_chart_json);
}

Answer market_older_candles(const AppHandle* app, const std::string& symbol, const std::string& interval,
                            std::int64_t before) {
  const ExchangeCall call(*app);
  return answer_record(binance::older_candles(call.get, symbol, interval, before), binance::older_candles_json);
}

Answer market_heikin_ashi(const std::vector<LiveCandle>& candles) {
  return answer_record(binance::heikin_ashi(candles),
                       [](const std::vector<LiveCandle>& list) { return binance::live_candles_json(list); });
}

// The folder and the file name are settled before the candles are looked at; the file replaces
// an earlier one of that name whole, through a temporary renamed over it.
Answer market_export_candles(const AppHandle* app, const std::string& file_name, const std::string& base,
                             const std::string& quote, const std::vector<LiveCandle>& candles) {
  const auto folder = reports_folder(app->paths);
  if (!folder) return std::unexpected(folder.error());
  const auto name = export_file_name(file_name, "csv");
  if (!name) return std::unexpected(name.error());
  auto csv = binance::candles_csv(base, quote, candles);
  if (!csv) return std::unexpected(std::move(csv.error().message));
  const auto written = export_report(*folder, *name, *csv);
  if (!written) return std::unexpected(written.error());
  return answer_json(support::sanitize_utf8(written->string()));
}

Answer market_indicators(const std::vector<std::int64_t>& open_times, const std::vector<double>& closes,
                         std::uint32_t interval_seconds, const std::string& quote,
                         const std::vector<binance::IndicatorRequest>& requests) {
  return answer_record(binance::chart_indicators(open_times, closes, interval_seconds, quote, requests),
                       [](const std::vector<binance::IndicatorResult>& results) {
                         return binance::indicator_results_json(results);
                       });
}

}  // namespace

std::vector<Command> market_commands() {
  using enum ThreadClass;
  return {
      command("market_symbols", inline_body, [] { return answer_json(editor::market_reference_identities()); }),
      command("market_pairs", inline_body, [] { return answer_written(binance::market_pairs_json(binance::pair_catalog())); }),
      command("market_chart", pool, market_chart, app_handle{}, text{"symbol"}, text{"interval"}),
      command("market_tickers", pool, market_tickers, app_handle{}, text_list{"symbols"}),
      command("market_older_candles", pool, market_older_candles, app_handle{}, text{"symbol"}, text{"interval"},
              i64{"before"}),
      command("market_heikin_ashi", pool, market_heikin_ashi, live_candles{"candles"}),
      command("market_export_candles", pool, market_export_candles, app_handle{}, text{"fileName"}, text{"base"},
              text{"quote"}, live_candles{"candles"}),
      command("market_indicators", pool, market_indicators, i64_list{"openTimes"}, number_list{"closes"},
              u32{"intervalSeconds"}, text{"quote"}, indicator_requests{"requests"}),
  };
}

}  // namespace velmar::app
