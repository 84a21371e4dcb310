/*
 * Fetches 24 hour figures for a set of spot pairs and accepts the answer only as a whole. The
 * symbols are normalised and stripped of repeats, put in one URL, and the returned list is read
 * entry by entry. One unreadable, unasked or repeated entry fails the batch, and so does a missing
 * pair, so a caller never gets part of what it asked for.
 */
#include "binance/tickers.hpp"

#include <algorithm>
#include <array>

#include "binance/figures.hpp"
#include "binance/pair_catalog.hpp"
#include "support/json_reader.hpp"

namespace velmar::binance {
namespace {

using support::Json;
using support::Result;

constexpr std::string_view kUnreadable = "Binance answered with 24 hour figures VELMAR cannot read.";

struct Figure {
  std::string_view key;
  // A pointer to member, so one loop can fill all these figures in a Ticker.
  double Ticker::*member;
  bool any_sign;  // prices and volumes are never below 0
};

// The eight figures in reading order, with the members they fill.
constexpr std::array<Figure, 8> kFigures{{
    {"lastPrice", &Ticker::last, false},
    {"priceChangePercent", &Ticker::change_pct, true},
    {"openPrice", &Ticker::open, false},
    {"highPrice", &Ticker::high, false},
    {"lowPrice", &Ticker::low, false},
    {"weightedAvgPrice", &Ticker::weighted_avg, false},
    {"volume", &Ticker::volume, false},
    {"quoteVolume", &Ticker::quote_volume, false},
}};

// The pointer goes into the given object and is valid only while that object lives unchanged; null
// means the key is absent.
const Json* field(const Json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::int64_t> time_of(const Json* v) { return v == nullptr ? std::nullopt : read_i64(*v); }

// A best price: absent unless it reads as a finite figure above 0.
std::optional<double> quote_price(const Json* v) {
  if (v == nullptr) return std::nullopt;
  auto price = read_figure(*v);
  if (!price || !(*price > 0)) return std::nullopt;
  return price;
}

// Returns nothing when a required part is missing or out of range. Bid and ask are the exception:
// without a usable price they stay absent and the ticker is kept.
std::optional<Ticker> ticker_of(const Json& entry, std::span<const std::string> asked) {
  if (!entry.is_object()) return std::nullopt;
  const Json* symbol = field(entry, "symbol");
  if (symbol == nullptr || !symbol->is_string()) return std::nullopt;
  const auto known = std::ranges::find(asked, symbol->get_ref<const std::string&>());
  if (known == asked.end()) return std::nullopt;
  Ticker t;
  t.symbol = *known;
  for (const Figure& f : kFigures) {
    const Json* v = field(entry, f.key);
    auto figure = v == nullptr ? std::nullopt : read_figure(*v);
    if (!figure || (!f.any_sign && *figure < 0)) return std::nullopt;
    t.*f.member = *figure;
  }
  if (t.high < t.low) return std::nullopt;
  const Json* count = field(entry, "count");
  // A negative, fractional or quoted count is refused here, before the unsigned read.
  if (count == nullptr || !count->is_number_unsigned()) return std::nullopt;
  t.trades = count->get<std::uint64_t>();
  const auto open_time = time_of(field(entry, "openTime"));
  const auto close_time = time_of(field(entry, "closeTime"));
  if (!open_time || !close_time) return std::nullopt;
  t.open_time = *open_time;
  t.close_time = *close_time;
  t.bid = quote_price(field(entry, "bidPrice"));
  t.ask = quote_price(field(entry, "askPrice"));
  // The gap over the midpoint, in hundredths of a percent: bid 99 and ask 101 give 2 / 100 *
  // 10,000 = 200. It stays unset when a side is absent or the ask is below the bid.
  if (t.bid && t.ask && *t.ask >= *t.bid) t.spread_bps = (*t.ask - *t.bid) / ((*t.bid + *t.ask) * 0.5) * 10'000;
  // Skipped when high equals low, which would divide by zero. Low 90, high 110 and last 105 give
  // 75; a last price outside the range is held to 0 or 100.
  if (t.high > t.low) t.range_position_pct = std::clamp((t.last - t.low) / (t.high - t.low) * 100, 0.0, 100.0);
  return t;
}

}  // namespace

Result<std::vector<std::string>> ticker_symbols(std::span<const std::string> symbols) {
  std::vector<std::string> out;
  for (const std::string& text : symbols) {
    auto symbol = spot_symbol(text);
    if (!symbol) return support::fail("invalid_symbol", "Write a spot pair such as BTCUSDT.");
    // Compared after normalising, so "btcusdt" and " BTCUSDT" count as one pair towards the limit
    // below.
    if (std::ranges::find(out, *symbol) == out.end()) out.push_back(std::move(*symbol));
  }
  if (out.empty() || out.size() > kMaxTickerSymbols)
    return support::fail(support::CodedError::make_owned(
        "invalid_symbols", "Ask for between 1 and " + std::to_string(kMaxTickerSymbols) + " pairs."));
  return out;
}

// The brackets and quotes of the JSON list are percent-encoded by hand, but the symbols go in as
// they are. That works because ticker_symbols leaves only A-Z and 0-9 in them.
std::string ticker_url(const Endpoints& endpoints, std::span<const std::string> symbols) {
  std::string url = endpoints.ticker_url + "?symbols=%5B";
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (i > 0) url += ',';
    url += "%22" + symbols[i] + "%22";
  }
  return url + "%5D";
}

Result<TickerBatch> fetch_tickers(const HttpGet& http, std::span<const std::string> symbols, std::int64_t now) {
  VELMAR_TRY(const std::vector<std::string> asked, ticker_symbols(symbols));
  auto got = http.get(ticker_url(http.endpoints(), asked), kTickerLimit);
  // An unlisted pair shows up in two ways, as a successful get without a body or as the unlisted
  // status. Both are handled before the general network error, which would otherwise take the
  // second.
  if (got ? !*got : got.error() == kUnlistedStatus)
    return support::fail("unknown_symbol", "Binance does not list one of these spot pairs.");
  if (!got) return support::fail(network_error(got.error()));
  auto body = support::parse_json(**got);
  if (!body || !body->is_array())
    return support::fail("bad_response", "Binance answered with something that is not a list of 24 hour figures.");
  TickerBatch batch{{}, market_data_source(http.endpoints()), now};
  batch.tickers.reserve(body->size());
  for (const Json& entry : *body) {
    auto ticker = ticker_of(entry, asked);
    // Refusing repeats also makes the count check after the loop enough: with distinct tickers
    // that were all asked for, equal counts mean none is missing.
    if (!ticker || std::ranges::find(batch.tickers, ticker->symbol, &Ticker::symbol) != batch.tickers.end())
      return support::fail("bad_response", kUnreadable);
    batch.tickers.push_back(std::move(*ticker));
  }
  // Each asked pair once: the exchange refuses a pair it does not list rather than leave it out.
  if (batch.tickers.size() != asked.size()) return support::fail("bad_response", kUnreadable);
  return batch;
}

}  // namespace velmar::binance
