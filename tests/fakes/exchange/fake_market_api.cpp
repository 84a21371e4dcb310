/*
 * Answers kline and 24-hour ticker requests from deterministic candles, so the same switches,
 * query and clock give the same text. A request copies the switches under the lock and works from
 * that copy, so set_switches can run on another thread meanwhile. Checks run in a fixed order and
 * the first to fail decides the answer: a 400 refusal, or whatever a configured fault prescribes.
 * Rows and tickers are then joined by hand into a JSON array. Prices stay integers in hundredths
 * and volumes integers in 1e-8 units until they become text.
 */
#include "fake_market_api.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "fake_candles.hpp"

namespace velmar::fakes {
namespace {

using nlohmann::json;

constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 86'400'000;

// The pairs the fake lists without being told.
constexpr std::array<std::string_view, 15> kListed = {"BTCUSDT", "ETHUSDT", "SOLUSDT",  "BNBUSDT", "XRPUSDT",
                                                      "ADAUSDT", "DOGEUSDT", "LINKUSDT", "ETHBTC",  "PAXGUSDT",
                                                      "EURUSDT", "USDTARS", "USDTBRL",  "USDTMXN", "USDTTRY"};

// The exchange's refusal: a status and {"code": ..., "msg": ...}.
FakeAnswer refusal(int status, int code, std::string_view message) {
  return {.status = status, .body = json{{"code", code}, {"msg", message}}.dump()};
}

// Query is a multimap: for a repeated key this returns one of its values, with no promise which.
std::optional<std::string> param(const Query& query, const std::string& key) {
  auto it = query.find(key);
  if (it == query.end()) return std::nullopt;
  return it->second;
}

// The whole text must be a number: "12x", "+5", an empty text and a value beyond 64 bits give
// nullopt, while "-5" is read and left to the caller's range check.
std::optional<std::int64_t> integer_of(const std::string& text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool listed(const ApiSwitches& s, const std::string& symbol) {
  // unlisted wins over the built-in pairs and over symbols and listings, so a test can take away
  // even BTCUSDT.
  if (s.unlisted.contains(symbol)) return false;
  return std::ranges::find(kListed, symbol) != kListed.end() || s.symbols.contains(symbol) ||
         s.listings.contains(symbol);
}

std::int64_t now_of(const ApiSwitches& s) {
  using namespace std::chrono;
  return s.now.value_or(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// A fault's answer, when it has one.
std::optional<FakeAnswer> fault_answer(const ApiFault& fault) {
  // A status wins over a body. A fault with only a delay gives nullopt, so the caller must put
  // delay_ms on its normal answer.
  if (fault.status != 0) {
    FakeAnswer a = refusal(fault.status, -1003, "The fake was told to refuse this request.");
    a.delay_ms = fault.delay_ms;
    return a;
  }
  if (fault.body) return FakeAnswer{.body = *fault.body, .delay_ms = fault.delay_ms};
  return std::nullopt;
}

std::string fixed(double value, int decimals) {
  char out[64];
  std::snprintf(out, sizeof out, "%.*f", decimals, value);
  return out;
}

}  // namespace

void FakeMarketApi::set_switches(ApiSwitches switches) {
  std::lock_guard lock(mutex_);
  switches_ = std::move(switches);
}

ApiSwitches FakeMarketApi::switches() const {
  std::lock_guard lock(mutex_);
  return switches_;
}

FakeAnswer FakeMarketApi::klines(const Query& query) const {
  const ApiSwitches s = switches();
  const auto symbol = param(query, "symbol");
  if (!symbol || symbol->empty())
    return refusal(400, -1102, "Mandatory parameter 'symbol' was not sent, was empty/null, or malformed.");
  if (!listed(s, *symbol)) return refusal(400, -1121, "Invalid symbol.");
  // The fault comes after the listing check and before the other parameters: an unlisted symbol
  // gets -1121 whatever its fault, and a fault with a status answers even when the interval is
  // bad.
  const auto fault = s.klines.find(*symbol);
  const int delay = fault == s.klines.end() ? 0 : fault->second.delay_ms;
  if (fault != s.klines.end())
    if (auto answer = fault_answer(fault->second)) return *answer;
  const auto step = interval_step(param(query, "interval").value_or(""));
  if (!step) return refusal(400, -1120, "Invalid interval.");
  const auto limit_text = param(query, "limit");
  // A limit that is not a number becomes nullopt and gets the same refusal as one outside 1 to
  // 1000.
  const auto limit = limit_text ? integer_of(*limit_text) : std::optional<std::int64_t>(500);
  if (!limit || *limit < 1 || *limit > 1000) return refusal(400, -1130, "Invalid data sent for parameter 'limit'.");
  const auto end_text = param(query, "endTime");
  const auto end = end_text ? integer_of(*end_text) : std::optional<std::int64_t>(now_of(s));
  if (!end) return refusal(400, -1100, "Illegal characters found in parameter 'endTime'.");

  // Both ends are included, hence limit - 1 steps back: with 1h candles, a limit of 3 and a newest
  // open of 10:00, the oldest is 08:00.
  const std::int64_t newest = grid_open(*end, *step);
  std::int64_t oldest = newest - (*limit - 1) * *step;
  if (auto l = s.listings.find(*symbol); l != s.listings.end()) {
    // A listing inside a step starts at the next grid point: listed at 10:20 on 1h, first is 10:00
    // and the oldest allowed open is 11:00. When that lies after newest, the loop does not run and
    // the answer is [].
    const std::int64_t first = grid_open(l->second, *step);
    oldest = std::max(oldest, first < l->second ? first + *step : first);
  }
  std::string body = "[";
  for (std::int64_t t = oldest; t <= newest; t += *step) {
    if (body.size() > 1) body += ',';
    body += kline_row(fake_candle(*symbol, t), *step);
  }
  return {.body = body + "]", .delay_ms = delay};
}

nlohmann::ordered_json FakeMarketApi::ticker(const std::string& symbol, std::int64_t now) {
  // The day's figures from the 24 hourly candles that end with the one now in progress.
  const std::int64_t current = grid_open(now, kHour);
  std::int64_t high = 0, low = 0, volume = 0, quote = 0, trades = 0;
  FakeCandle first, last;
  for (std::int64_t t = current - 23 * kHour; t <= current; t += kHour) {
    const FakeCandle c = fake_candle(symbol, t);
    // The first candle must seed low, which would otherwise stay at 0; the commas keep all three
    // assignments under the if.
    if (t == current - 23 * kHour) first = c, high = c.high, low = c.low;
    last = c;
    high = std::max(high, c.high);
    low = std::min(low, c.low);
    volume += c.volume;
    // Dividing first keeps the product small in 64 bits and counts whole units only: 250'000'000
    // (2.5 units) at 4'000 adds 2 * 4'000 = 8'000, which is 80.00.
    quote += c.volume / 100'000'000 * c.close;
    trades += c.volume % 9973;
  }
  const double change_pct = static_cast<double>(last.close - first.open) * 100 / static_cast<double>(first.open);
  // Both sums are scaled to plain units first: quote 8'000 and volume 200'000'000 give 80 / 2 =
  // 40. Zero volume gives 0 instead of a division by zero.
  const double average = volume == 0 ? 0 : static_cast<double>(quote) / 100 / (static_cast<double>(volume) / 1e8);
  // The figures follow the hourly grid, but openTime and closeTime follow `now` to the
  // millisecond. Bid and ask sit one hundredth either side of the last price.
  return nlohmann::ordered_json{{"symbol", symbol},
              {"priceChange", hundredths_text(last.close - first.open)},
              {"priceChangePercent", fixed(change_pct, 3)},
              {"weightedAvgPrice", fixed(average, 8)},
              {"prevClosePrice", hundredths_text(first.open)},
              {"lastPrice", hundredths_text(last.close)},
              {"lastQty", units_text(last.volume % 100'000'000)},
              {"bidPrice", hundredths_text(last.close - 1)},
              {"bidQty", units_text(last.volume / 7 % 100'000'000)},
              {"askPrice", hundredths_text(last.close + 1)},
              {"askQty", units_text(last.volume / 11 % 100'000'000)},
              {"openPrice", hundredths_text(first.open)},
              {"highPrice", hundredths_text(high)},
              {"lowPrice", hundredths_text(low)},
              {"volume", units_text(volume)},
              {"quoteVolume", hundredths_text(quote)},
              {"openTime", now - kDay},
              {"closeTime", now},
              {"firstId", current / 1000},
              {"lastId", current / 1000 + trades},
              {"count", trades}};
}

FakeAnswer FakeMarketApi::tickers(const Query& query) const {
  const ApiSwitches s = switches();
  // This fault covers the whole request and is checked before the symbols are read.
  if (auto answer = fault_answer(s.tickers)) return *answer;
  const auto text = param(query, "symbols");
  // Parsing without exceptions turns bad text into a discarded value, and a missing parameter
  // stays null; neither is an array, so both end in the refusal below.
  const json symbols = text ? json::parse(*text, nullptr, false) : json();
  const bool readable = symbols.is_array() && !symbols.empty() && symbols.size() <= 100 &&
                        std::ranges::all_of(symbols, [](const json& v) { return v.is_string(); });
  if (!readable) return refusal(400, -1100, "Illegal characters found in parameter 'symbols'.");
  std::string body = "[";
  // Read once, so that all tickers of an answer share one closeTime.
  const std::int64_t now = now_of(s);
  for (const json& item : symbols) {
    const std::string& symbol = item.get_ref<const std::string&>();
    // One unlisted symbol refuses the whole request, dropping tickers already built.
    if (!listed(s, symbol)) return refusal(400, -1121, "Invalid symbol.");
    // The class name is needed: the local variable hides the method of the same name in its own
    // initializer.
    nlohmann::ordered_json ticker = FakeMarketApi::ticker(symbol, now);
    // In a merge patch a null removes a field and other values replace or add one. The patch goes
    // through text to become ordered_json, and replaced fields keep their place.
    if (auto fields = s.ticker_fields.find(symbol); fields != s.ticker_fields.end())
      ticker.merge_patch(nlohmann::ordered_json::parse(fields->second.dump()));
    if (body.size() > 1) body += ',';
    body += ticker.dump();
  }
  return {.body = body + "]", .delay_ms = s.tickers.delay_ms};
}

}  // namespace velmar::fakes
