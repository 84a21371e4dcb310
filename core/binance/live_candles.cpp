/*
 * Turns a typed pair and interval into one klines GET, and the answer's rows into checked candles.
 * Both live_chart and older_candles start with check_chart_request, so a malformed request fails
 * before any network call; they then build a URL and hand it to fetch_klines. That function
 * refuses a whole page at its first bad row instead of skipping the row, so later steps can rely
 * on rising open times and prices above 0. live_chart goes on to derive the summary and
 * statistics, while older_candles compares the page with the requested end time and decides
 * whether it was the last one.
 */
#include "binance/live_candles.hpp"

#include <algorithm>

#include "binance/figures.hpp"
#include "binance/pair_catalog.hpp"
#include "binance/utc_calendar.hpp"
#include "support/json_reader.hpp"

namespace velmar::binance {
namespace {

using support::Json;
using support::Result;

std::optional<std::int64_t> time_at(const Json& row, std::size_t position) {
  return row.size() <= position ? std::nullopt : read_i64(row[position]);
}

// An empty list passes, because all_of holds for no elements. A body of [] therefore becomes an
// empty page, which live_chart refuses and older_candles accepts.
bool is_array_of_arrays(const Json& body) {
  return body.is_array() && std::ranges::all_of(body, [](const Json& row) { return row.is_array(); });
}

// The prices of one candle obey: low <= high, low <= the body <= high, every price above 0.
bool possible(const LiveCandle& c) {
  // Opens and closes above 0 also keep the percentage divisions in fetch_klines and live_chart
  // from dividing by zero.
  return c.low <= c.high && c.low <= std::min(c.open, c.close) && c.high >= std::max(c.open, c.close) && c.low > 0 &&
         c.high > 0 && c.open > 0 && c.close > 0;
}

// A candle opens in the calendar's years 1970 to 9999 and closes no earlier than it opens.
bool possible_times(std::int64_t open_time, std::int64_t close_time) {
  return open_time >= 0 && open_time <= kLastCalendarMillis && close_time >= open_time &&
         close_time <= kLastCalendarMillis;
}

std::string common_query(const ChartRequest& request) {
  return "?symbol=" + request.symbol + "&interval=" + std::string(request.interval.name);
}

}  // namespace

Result<ChartRequest> check_chart_request(std::string_view symbol_text, std::string_view interval) {
  const auto symbol = spot_symbol(symbol_text);
  if (!symbol) return support::fail("invalid_symbol", "Write a spot pair such as BTCUSDT.");
  // The name must match exactly: unlike the symbol, the interval is neither trimmed nor
  // upper-cased, so "1H" and " 1h" are refused.
  const auto row = std::ranges::find(kChartIntervals, interval, &ChartInterval::name);
  if (row == kChartIntervals.end()) return support::fail("invalid_interval", "Choose 1h, 4h, 1d or 1w.");
  auto split = split_quote(*symbol);
  if (!split)
    return support::fail(support::CodedError::make_owned(
        "invalid_symbol", *symbol + " does not end in a quote currency VELMAR knows, such as USDT."));
  // The table row is copied and its name views a string literal, so the request stays valid after
  // the caller's `interval` text is gone.
  return ChartRequest{*symbol, std::move(split->base), std::move(split->quote), *row};
}

std::string chart_url(const Endpoints& endpoints, const ChartRequest& request) {
  return endpoints.klines_url + common_query(request) + "&limit=" + std::to_string(request.interval.recent_candles);
}

std::string older_candles_url(const Endpoints& endpoints, const ChartRequest& request, std::int64_t before) {
  return endpoints.klines_url + common_query(request) + "&endTime=" + std::to_string(before) +
         "&limit=" + std::to_string(kOlderPageCandles);
}

std::optional<std::array<double, 6>> parse_kline_numbers(const Json& row) {
  // Position 6, the close time, is left out because it must be read as an integer, as must the
  // open time at position 0.
  constexpr std::array<std::size_t, 6> positions{1, 2, 3, 4, 5, 7};
  if (!row.is_array()) return std::nullopt;
  std::array<double, 6> out{};
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // The length is tested for each position, so a row of seven elements fails at position 7 while
    // elements after the eighth are ignored.
    if (row.size() <= positions[i]) return std::nullopt;
    auto figure = read_figure(row[positions[i]]);
    if (!figure) return std::nullopt;
    out[i] = *figure;
  }
  return out;
}

Result<KlinesPage> fetch_klines(const HttpGet& http, std::string_view url, std::string_view symbol) {
  auto got = http.get(url, kKlinesLimit);
  // An empty optional and the unlisted status both mean the pair does not exist. This test must
  // come before the general error below, which would otherwise report an unknown pair as a
  // connection problem.
  if (got ? !*got : got.error() == kUnlistedStatus)
    return support::fail(
        support::CodedError::make_owned("unknown_symbol", "Binance has no " + std::string(symbol) + " spot pair."));
  if (!got) return support::fail(network_error(got.error()));
  auto body = support::parse_json(**got);
  if (!body || !is_array_of_arrays(*body))
    return support::fail("bad_response", "Binance answered with something that is not a list of candles.");

  KlinesPage page;
  page.candles.reserve(body->size());
  for (const Json& row : *body) {
    const auto numbers = parse_kline_numbers(row);
    const auto open_time = time_at(row, 0);
    const auto close_time = time_at(row, 6);
    if (!numbers || !open_time || !close_time)
      return support::fail("bad_response", "Binance answered with a candle VELMAR cannot read.");
    const auto [open, high, low, close, volume, quote_volume] = *numbers;
    // Volumes of exactly 0 pass, since a candle without trades is valid; only negative ones are
    // refused.
    if (!possible_times(*open_time, *close_time) || volume < 0 || quote_volume < 0)
      return support::fail("bad_response", "Binance answered with a candle VELMAR cannot read.");
    LiveCandle c{*open_time, open, high, low, close, volume, quote_volume, 0};
    // The comparison is strict, so a repeated open time is refused just like one that goes
    // backwards.
    const bool in_order = page.candles.empty() || c.open_time > page.candles.back().open_time;
    if (!in_order || !possible(c))
      return support::fail("bad_response", "Binance answered with candles out of order or with impossible prices.");
    // The change runs from the previous close, and from the candle's own open only for the first
    // row. With a first candle from 100 to 105 and a second closing at 115.5, the changes are 5%
    // and 10%.
    const double reference = page.candles.empty() ? c.open : page.candles.back().close;
    c.change_pct = (c.close / reference - 1) * 100;
    page.candles.push_back(c);
    // LiveCandle has no close time, so the page carries the latest one; live_chart needs it to
    // tell whether the newest candle is still open.
    page.last_close_time = *close_time;
  }
  return page;
}

Result<MarketChart> live_chart(const HttpGet& http, std::string_view symbol, std::string_view interval,
                               std::int64_t now) {
  VELMAR_TRY(ChartRequest request, check_chart_request(symbol, interval));
  VELMAR_TRY(KlinesPage page, fetch_klines(http, chart_url(http.endpoints(), request), request.symbol));
  if (page.candles.empty())
    return support::fail(support::CodedError::make_owned(
        "no_candles", "Binance has no recent " + request.symbol + " candles at " + std::string(interval) + "."));

  MarketChart chart;
  const std::vector<LiveCandle>& candles = page.candles;
  chart.summary.last = candles.back().close;
  // The chart's change runs from the first open to the last close: 100 to 99 gives -1%, whatever
  // happened between.
  chart.summary.change_pct = (chart.summary.last - candles.front().open) / candles.front().open * 100;
  // High and low start from a real candle because the summary's default of 0 would remain the
  // minimum for good.
  chart.summary.high = candles.front().high;
  chart.summary.low = candles.front().low;
  for (const LiveCandle& c : candles) {
    chart.summary.high = std::max(chart.summary.high, c.high);
    chart.summary.low = std::min(chart.summary.low, c.low);
    chart.summary.quote_volume += c.quote_volume;
  }
  // The closing millisecond itself still counts as open; the candle is closed from the next
  // millisecond on.
  chart.last_open = page.last_close_time >= now;
  // Must run before page.candles is moved below, because `candles` is a reference to that same
  // vector.
  chart.stats = chart_stats(candles, request.interval.name, chart.last_open);
  chart.symbol = std::move(request.symbol);
  chart.interval = std::string(request.interval.name);
  chart.interval_seconds = request.interval.seconds;
  chart.base_currency = std::move(request.base);
  chart.quote_currency = std::move(request.quote);
  chart.candles = std::move(page.candles);
  chart.source = market_data_source(http.endpoints());
  chart.fetched_at = now;
  return chart;
}

Result<OlderCandles> older_candles(const HttpGet& http, std::string_view symbol, std::string_view interval,
                                   std::int64_t before) {
  VELMAR_TRY(const ChartRequest request, check_chart_request(symbol, interval));
  if (before < 1)
    return support::fail("invalid_time", "Older candles need the open time of the chart's first candle.");
  VELMAR_TRY(KlinesPage page, fetch_klines(http, older_candles_url(http.endpoints(), request, before), request.symbol));
  // A candle that opens exactly at `before` is accepted, so a page may repeat the chart's first
  // candle.
  if (!page.candles.empty() && page.candles.back().open_time > before)
    return support::fail("bad_response", "Binance answered with candles after the ones asked for.");
  // Counted before the move empties the vector. Exactly 1000 candles give false even if nothing
  // older exists; the next request then comes back short.
  const bool complete = page.candles.size() < kOlderPageCandles;
  return OlderCandles{std::move(page.candles), complete};
}

}  // namespace velmar::binance
