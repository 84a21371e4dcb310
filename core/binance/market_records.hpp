#pragma once
// The JSON forms of the market records: the answers of the market commands written compact with
// every key present in declared order (an absent or non-finite number as null), and the readers of
// the records the page sends back (live candles, indicator requests) in object or array form.
//   auto text = market_chart_json(chart);              // {"symbol":"BTCUSDT","interval":"1h",...}
//   auto candles = read_live_candles(args["candles"]); // "invalid type: integer `1`, expected struct LiveCandle"
#include <span>
#include <string>
#include <vector>

#include "binance/chart_indicators.hpp"
#include "binance/live_candles.hpp"
#include "binance/pair_catalog.hpp"
#include "binance/tickers.hpp"
#include "support/json.hpp"
#include "support/json_decode.hpp"

namespace velmar::binance {

[[nodiscard]] support::JsonResult<std::string> market_pairs_json(std::span<const MarketPair> pairs);
[[nodiscard]] support::JsonResult<std::string> ticker_batch_json(const TickerBatch& batch);
[[nodiscard]] support::JsonResult<std::string> market_chart_json(const MarketChart& chart);
[[nodiscard]] support::JsonResult<std::string> older_candles_json(const OlderCandles& page);
[[nodiscard]] support::JsonResult<std::string> live_candles_json(std::span<const LiveCandle> candles);
[[nodiscard]] support::JsonResult<std::string> indicator_results_json(std::span<const IndicatorResult> results);

// A list of LiveCandle: each an object with the eight keys in any order (others ignored) or an
// array of exactly eight values in key order; openTime a signed 64-bit integer, the rest numbers.
[[nodiscard]] support::decode::DecodeResult<std::vector<LiveCandle>> read_live_candles(const support::Json& value);

// A list of IndicatorRequest: an object with the tag `kind` ("sma", "ema", "bollinger", "rsi",
// "macd") and the kind's fields (others ignored), or an array of the tag and the fields in order.
[[nodiscard]] support::decode::DecodeResult<std::vector<IndicatorRequest>> read_indicator_requests(
    const support::Json& value);

}  // namespace velmar::binance
