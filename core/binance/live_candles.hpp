#pragma once
// The recent spot candles of one pair from the klines endpoint, and the older pages a chart loads
// when it scrolls back: the request check, the URLs, the reading of the exchange's rows and the
// chart answer with its summary and statistics. No state, no cache.
//   VELMAR_TRY(MarketChart chart, live_chart(get, " btcusdt ", "1h", now));   // 168 candles asked
//   VELMAR_TRY(OlderCandles page, older_candles(get, "BTCUSDT", "1h", chart.candles[0].open_time));
//   page.complete;   // fewer than 1000 came back: nothing older exists
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binance/chart_stats.hpp"
#include "binance/http_get.hpp"
#include "binance/live_candle.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::binance {

struct ChartInterval {
  std::string_view name;
  std::uint32_t seconds;
  std::uint32_t recent_candles;  // how many a chart asks for
};

inline constexpr std::array<ChartInterval, 4> kChartIntervals{
    {{"1h", 3600, 168}, {"4h", 14400, 180}, {"1d", 86400, 365}, {"1w", 604800, 260}}};

// The page size of older candles; a shorter page means nothing older exists.
inline constexpr std::uint32_t kOlderPageCandles = 1000;

struct ChartRequest {
  std::string symbol;  // trimmed, upper-case
  std::string base;
  std::string quote;
  ChartInterval interval;
};

struct ChartSummary {
  double last = 0, change_pct = 0, high = 0, low = 0, quote_volume = 0;
  friend bool operator==(const ChartSummary&, const ChartSummary&) = default;
};

struct MarketChart {
  std::string symbol;
  std::string interval;
  std::uint32_t interval_seconds = 0;
  std::string base_currency;
  std::string quote_currency;
  std::vector<LiveCandle> candles;
  bool last_open = false;  // the newest candle has not closed yet
  ChartSummary summary;
  MarketStats stats;
  std::string source;
  std::int64_t fetched_at = 0;
};

struct OlderCandles {
  std::vector<LiveCandle> candles;
  bool complete = false;
};

// The candles of one klines answer and the close time of its last row (0 when there is none).
struct KlinesPage {
  std::vector<LiveCandle> candles;
  std::int64_t last_close_time = 0;
};

// Trims and upper-cases the symbol, then checks it, the interval (exactly "1h", "4h", "1d" or "1w")
// and its quote currency, in that order.
[[nodiscard]] support::Result<ChartRequest> check_chart_request(std::string_view symbol, std::string_view interval);

// "?symbol=..&interval=..&limit={recent}" and "?symbol=..&interval=..&endTime={before}&limit=1000".
[[nodiscard]] std::string chart_url(const Endpoints& endpoints, const ChartRequest& request);
[[nodiscard]] std::string older_candles_url(const Endpoints& endpoints, const ChartRequest& request,
                                            std::int64_t before);

// Open, high, low, close, volume and quote volume (positions 1 to 5 and 7 of a row), each a JSON
// number or a decimal text, finite; nullopt when one is missing or unreadable.
[[nodiscard]] std::optional<std::array<double, 6>> parse_kline_numbers(const support::Json& row);

// One GET of a klines URL, its rows read and checked in order. `symbol` is named in messages.
[[nodiscard]] support::Result<KlinesPage> fetch_klines(const HttpGet& http, std::string_view url,
                                                       std::string_view symbol);

[[nodiscard]] support::Result<MarketChart> live_chart(const HttpGet& http, std::string_view symbol,
                                                      std::string_view interval, std::int64_t now);

// The page of candles that ends at (or just before) `before`, the open time of the chart's first one.
[[nodiscard]] support::Result<OlderCandles> older_candles(const HttpGet& http, std::string_view symbol,
                                                          std::string_view interval, std::int64_t before);

}  // namespace velmar::binance
