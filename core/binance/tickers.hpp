#pragma once
// The rolling 24-hour figures of up to twenty spot pairs in one request, with the spread and the
// last price's place in the day's range worked out here. For display only.
//   VELMAR_TRY(TickerBatch batch, fetch_tickers(get, {" btcusdt", "ETHUSDT"}, now));
//   batch.tickers[0].spread_bps;   // nullopt when the exchange sent no usable bid or ask
//   ticker_url(endpoints, {"BTCUSDT"});   // ".../api/v3/ticker/24hr?symbols=%5B%22BTCUSDT%22%5D"
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "binance/http_get.hpp"
#include "support/coded_error.hpp"

namespace velmar::binance {

inline constexpr std::size_t kMaxTickerSymbols = 20;

struct Ticker {
  std::string symbol;
  double last = 0, change_pct = 0, open = 0, high = 0, low = 0, weighted_avg = 0, volume = 0, quote_volume = 0;
  std::uint64_t trades = 0;
  std::optional<double> bid, ask;  // present only when finite and above 0
  std::optional<double> spread_bps;
  std::optional<double> range_position_pct;
  std::int64_t open_time = 0, close_time = 0;
  friend bool operator==(const Ticker&, const Ticker&) = default;
};

struct TickerBatch {
  std::vector<Ticker> tickers;  // in the exchange's order
  std::string source;
  std::int64_t fetched_at = 0;
};

// The symbols trimmed, upper-cased and checked, repeats dropped (first appearance kept):
// "invalid_symbol" for the first bad one, "invalid_symbols" unless 1 to 20 remain.
[[nodiscard]] support::Result<std::vector<std::string>> ticker_symbols(std::span<const std::string> symbols);

// The ticker URL for checked symbols: the JSON list percent-encoded as ?symbols=%5B%22A%22,%22B%22%5D.
[[nodiscard]] std::string ticker_url(const Endpoints& endpoints, std::span<const std::string> symbols);

// One request for the symbols' tickers; `now` becomes the batch's fetchedAt.
[[nodiscard]] support::Result<TickerBatch> fetch_tickers(const HttpGet& http, std::span<const std::string> symbols,
                                                         std::int64_t now);

}  // namespace velmar::binance
