/*
 * Writes market pairs, tickers, charts, candles and indicator results as compact JSON text, and
 * reads candles and indicator requests back from parsed JSON. Each public writer runs its calls
 * through written(), which owns the JsonWriter and returns either the text or its error, and
 * shared helpers such as write_candles keep a record's form the same wherever it appears. Large
 * indicator answers take a second route, where the long number arrays are written on several
 * threads and then joined with the text around them. The readers are declarative field lists; the
 * one handwritten step picks the indicator kind before its fields are read.
 */
#include "binance/market_records.hpp"

#include <algorithm>
#include <array>
#include <thread>

#include "support/json_writer.hpp"
#include "support/number_format.hpp"
#include "support/parallel.hpp"

namespace velmar::binance {
namespace {

namespace decode = support::decode;
using support::Json;
using support::JsonWriter;

// From this many values on, an indicator answer is written on as many threads as there are cores.
constexpr std::size_t kParallelValues = 40'000;

// JSON has no NaN or infinity, so the options ask for null in their place.
constexpr support::JsonWriterOptions kCompact{support::JsonLayout::compact, support::JsonEscapes::standard,
                                              support::NonFinite::null};

// The keys are the ones candle_reader expects, so that written candles can be read back; a key
// renamed here has to be renamed there too.
void write_candle(JsonWriter& w, const LiveCandle& c) {
  w.begin_object();
  w.field_i64("openTime", c.open_time);
  w.field_f64("open", c.open);
  w.field_f64("high", c.high);
  w.field_f64("low", c.low);
  w.field_f64("close", c.close);
  w.field_f64("volume", c.volume);
  w.field_f64("quoteVolume", c.quote_volume);
  w.field_f64("changePct", c.change_pct);
  w.end_object();
}

void write_candles(JsonWriter& w, std::span<const LiveCandle> candles) {
  w.begin_array();
  for (const LiveCandle& c : candles) write_candle(w, c);
  w.end_array();
}

// A missing move is written as an explicit null, so the key is present either way. The key has to
// come first, since the null is its value.
void write_move(JsonWriter& w, std::string_view key, const std::optional<CandleMove>& move) {
  w.key(key);
  if (!move) return w.null();
  w.begin_object();
  w.field_i64("openTime", move->open_time);
  w.field_f64("pct", move->pct);
  w.end_object();
}

// Figures held as optionals go through the _or_null calls, so a chart too short for one of them
// still has the same keys. The calls must stay balanced: each begin needs its end before the next
// key of the outer object.
void write_stats(JsonWriter& w, const MarketStats& s) {
  w.begin_object();
  w.key("returns");
  w.begin_array();
  for (const ReturnWindow& r : s.returns) {
    w.begin_object();
    w.field("label", r.label);
    w.field_u64("candles", r.candles);
    w.field_f64_or_null("pct", r.pct);
    w.end_object();
  }
  w.end_array();
  w.field_f64_or_null("volatilityPct", s.volatility_pct);
  w.field_f64("maxDrawdownPct", s.max_drawdown_pct);
  w.field_f64("fromHighPct", s.from_high_pct);
  w.field_f64("fromLowPct", s.from_low_pct);
  w.field_f64("rangePositionPct", s.range_position_pct);
  w.field_f64_or_null("atrPct", s.atr_pct);
  w.field_f64_or_null("meanRangePct", s.mean_range_pct);
  w.field_f64_or_null("upSharePct", s.up_share_pct);
  // Written as a signed number, unlike the counts of candles around it.
  w.field_i64("streak", s.streak);
  write_move(w, "best", s.best);
  write_move(w, "worst", s.worst);
  w.field_f64_or_null("meanQuoteVolume", s.mean_quote_volume);
  w.field_f64_or_null("lastVolumeRatio", s.last_volume_ratio);
  w.key("averages");
  w.begin_array();
  for (const AverageDistance& a : s.averages) {
    w.begin_object();
    w.field_u64("period", a.period);
    w.field_f64("value", a.value);
    w.field_f64("distancePct", a.distance_pct);
    w.end_object();
  }
  w.end_array();
  w.key("balance");
  w.begin_object();
  w.field_u64("up", s.balance.up);
  w.field_u64("down", s.balance.down);
  w.field_u64("flat", s.balance.flat);
  w.field_f64("upVolume", s.balance.up_volume);
  w.field_f64("downVolume", s.balance.down_volume);
  w.field_f64("flatVolume", s.balance.flat_volume);
  w.end_object();
  w.key("distribution");
  w.begin_array();
  for (const DistributionBucket& b : s.distribution) {
    w.begin_object();
    w.field_f64("fromPct", b.from_pct);
    w.field_f64("toPct", b.to_pct);
    w.field_u64("count", b.count);
    w.end_object();
  }
  w.end_array();
  w.field_u64("closedCandles", s.closed_candles);
  w.end_object();
}

// Bid, ask, spread and range position may be absent and then become null; the other figures are
// plain values.
void write_ticker(JsonWriter& w, const Ticker& t) {
  w.begin_object();
  w.field("symbol", t.symbol);
  w.field_f64("last", t.last);
  w.field_f64("changePct", t.change_pct);
  w.field_f64("open", t.open);
  w.field_f64("high", t.high);
  w.field_f64("low", t.low);
  w.field_f64("weightedAvg", t.weighted_avg);
  w.field_f64("volume", t.volume);
  w.field_f64("quoteVolume", t.quote_volume);
  w.field_u64("trades", t.trades);
  w.field_f64_or_null("bid", t.bid);
  w.field_f64_or_null("ask", t.ask);
  w.field_f64_or_null("spreadBps", t.spread_bps);
  w.field_f64_or_null("rangePositionPct", t.range_position_pct);
  w.field_i64("openTime", t.open_time);
  w.field_i64("closeTime", t.close_time);
  w.end_object();
}

// `values(w, line)` writes the values of each line.
template <class Values>
void write_result(JsonWriter& w, const IndicatorResult& r, Values values) {
  // The callback must supply exactly one value for each "values" key. The single-threaded route
  // writes the array there, and the parallel route only notes the position and fills the gap
  // later.
  w.begin_object();
  w.field("label", r.label);
  w.field("pane", r.pane == IndicatorPane::price ? "price" : "lower");
  w.key("bounds");
  // Bounds become a two-element array in the order of the pair, or null when the indicator has
  // none.
  if (r.bounds) {
    w.begin_array();
    w.f64(r.bounds->first);
    w.f64(r.bounds->second);
    w.end_array();
  } else {
    w.null();
  }
  w.key("levels");
  w.begin_array();
  for (double level : r.levels) w.f64(level);
  w.end_array();
  w.key("lines");
  w.begin_array();
  for (const IndicatorLine& line : r.lines) {
    w.begin_object();
    w.field("name", line.name);
    w.field("style", line.style == LineStyle::line ? "line" : "columns");
    w.key("values");
    values(w, line);
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

// ---- Readers ----

constexpr decode::KeyPolicy kIgnoreUnknown{decode::UnknownKeys::ignore, decode::DuplicateFields::refuse};

// Built once, on first use, and kept until the program ends, so the returned reference stays
// valid. Unknown keys are ignored, while a field given twice is refused.
const auto& candle_reader() {
  static const auto reader = decode::record<LiveCandle>(
      "LiveCandle", kIgnoreUnknown, decode::field("openTime", &LiveCandle::open_time, decode::i64),
      decode::field("open", &LiveCandle::open, decode::f64), decode::field("high", &LiveCandle::high, decode::f64),
      decode::field("low", &LiveCandle::low, decode::f64), decode::field("close", &LiveCandle::close, decode::f64),
      decode::field("volume", &LiveCandle::volume, decode::f64),
      decode::field("quoteVolume", &LiveCandle::quote_volume, decode::f64),
      decode::field("changePct", &LiveCandle::change_pct, decode::f64));
  return reader;
}

constexpr std::string_view kRequestExpected = "internally tagged enum IndicatorRequest";
// The position in this list is the number read_fields switches on, so "bollinger" must stay at 2.
// A name added here also needs its own case there, or it would be read as macd.
constexpr std::array<std::string_view, 5> kKinds{"sma", "ema", "bollinger", "rsi", "macd"};

// The fields of one kind, read from an object (the tag among them, ignored) or from an array of
// the fields alone.
decode::DecodeResult<IndicatorRequest> read_fields(std::size_t kind, const Json& fields) {
  using namespace indicator;
  // Lifts the result for one indicator type into the common IndicatorRequest and passes an error
  // through unchanged.
  const auto as_request = [](auto r) -> decode::DecodeResult<IndicatorRequest> {
    if (!r) return std::unexpected(std::move(r).error());
    return IndicatorRequest(std::move(*r));
  };
  // The five readers are static, so they are built on the first call, whichever kind it asks for,
  // and reused afterwards.
  static const auto sma = decode::record<Sma>("variant IndicatorRequest::Sma", kIgnoreUnknown,
                                              decode::field("period", &Sma::period, decode::u32));
  static const auto ema = decode::record<Ema>("variant IndicatorRequest::Ema", kIgnoreUnknown,
                                              decode::field("period", &Ema::period, decode::u32));
  static const auto bollinger = decode::record<Bollinger>(
      "variant IndicatorRequest::Bollinger", kIgnoreUnknown, decode::field("period", &Bollinger::period, decode::u32),
      decode::field("deviations", &Bollinger::deviations, decode::f64));
  static const auto rsi = decode::record<Rsi>("variant IndicatorRequest::Rsi", kIgnoreUnknown,
                                              decode::field("period", &Rsi::period, decode::u32));
  static const auto macd = decode::record<Macd>(
      "variant IndicatorRequest::Macd", kIgnoreUnknown, decode::field("fast", &Macd::fast, decode::u32),
      decode::field("slow", &Macd::slow, decode::u32), decode::field("signal", &Macd::signal, decode::u32));
  switch (kind) {
    case 0: return as_request(decode::from_value(sma, fields));
    case 1: return as_request(decode::from_value(ema, fields));
    case 2: return as_request(decode::from_value(bollinger, fields));
    case 3: return as_request(decode::from_value(rsi, fields));
    // Reached with 4, macd, since kind_of returns nothing above the last position of kKinds.
    default: return as_request(decode::from_value(macd, fields));
  }
}

// The match is exact, so "SMA" is refused with an error that lists the five accepted names.
decode::DecodeResult<std::size_t> kind_of(const Json& tag) {
  if (!tag.is_string()) return std::unexpected(decode::invalid_type(tag, "variant identifier"));
  const auto found = std::ranges::find(kKinds, tag.get_ref<const std::string&>());
  if (found == kKinds.end())
    return std::unexpected(
        decode::unknown_variant(tag.get_ref<const std::string&>(), std::vector<std::string_view>(kKinds.begin(), kKinds.end())));
  return static_cast<std::size_t>(found - kKinds.begin());
}

// Accepts two forms of the same request: {"kind":"sma","period":20} and ["sma",20] give equal
// results. Anything other than an object or an array is a type error.
decode::DecodeResult<IndicatorRequest> read_request(const Json& v, const decode::DecodeContext&) {
  if (v.is_object()) {
    auto tag = v.find("kind");
    if (tag == v.end()) return std::unexpected(decode::missing_field("kind"));
    VELMAR_TRY(const std::size_t kind, kind_of(*tag));
    // The whole object is passed on, "kind" included, which works because the field readers ignore
    // unknown keys.
    return read_fields(kind, v);
  }
  if (v.is_array()) {
    // Has to come before v.front(), which needs at least one element.
    if (v.empty()) return std::unexpected(decode::invalid_length(0, kRequestExpected));
    VELMAR_TRY(const std::size_t kind, kind_of(v.front()));
    // Copies everything after the tag into a new array, so ["macd",12,26,9] is read from [12,26,9]
    // in the order the fields are declared.
    return read_fields(kind, Json(Json::array_t(v.begin() + 1, v.end())));
  }
  return std::unexpected(decode::invalid_type(v, kRequestExpected));
}

// `reserve` is the caller's estimate of the output size in bytes. Finishing consumes the writer,
// so `write` must have closed everything it opened by then.
template <class Write>
support::JsonResult<std::string> written(std::size_t reserve, Write write) {
  JsonWriter w(kCompact, reserve);
  write(w);
  return std::move(w).finish();
}

}  // namespace

support::JsonResult<std::string> market_pairs_json(std::span<const MarketPair> pairs) {
  return written(2048, [&](JsonWriter& w) {
    w.begin_array();
    for (const MarketPair& pair : pairs) {
      w.begin_object();
      w.field("symbol", pair.symbol);
      w.field("name", pair.name);
      w.field("group", pair.group);
      w.field("words", pair.words);
      w.field("quoteCurrency", pair.quote_currency);
      w.end_object();
    }
    w.end_array();
  });
}

support::JsonResult<std::string> ticker_batch_json(const TickerBatch& batch) {
  // Estimated at 400 bytes a ticker plus the frame: ten tickers reserve 4256 bytes.
  return written(256 + batch.tickers.size() * 400, [&](JsonWriter& w) {
    w.begin_object();
    w.key("tickers");
    w.begin_array();
    for (const Ticker& t : batch.tickers) write_ticker(w, t);
    w.end_array();
    w.field("source", batch.source);
    w.field_i64("fetchedAt", batch.fetched_at);
    w.end_object();
  });
}

support::JsonResult<std::string> market_chart_json(const MarketChart& chart) {
  return written(4096 + chart.candles.size() * 200, [&](JsonWriter& w) {
    w.begin_object();
    w.field("symbol", chart.symbol);
    w.field("interval", chart.interval);
    w.field_u64("intervalSeconds", chart.interval_seconds);
    w.field("baseCurrency", chart.base_currency);
    w.field("quoteCurrency", chart.quote_currency);
    w.key("candles");
    write_candles(w, chart.candles);
    w.field_bool("lastOpen", chart.last_open);
    w.key("summary");
    w.begin_object();
    w.field_f64("last", chart.summary.last);
    w.field_f64("changePct", chart.summary.change_pct);
    w.field_f64("high", chart.summary.high);
    w.field_f64("low", chart.summary.low);
    w.field_f64("quoteVolume", chart.summary.quote_volume);
    w.end_object();
    w.key("stats");
    write_stats(w, chart.stats);
    w.field("source", chart.source);
    w.field_i64("fetchedAt", chart.fetched_at);
    w.end_object();
  });
}

// An empty page still gives both keys: {"candles":[],"complete":true}.
support::JsonResult<std::string> older_candles_json(const OlderCandles& page) {
  return written(64 + page.candles.size() * 200, [&](JsonWriter& w) {
    w.begin_object();
    w.key("candles");
    write_candles(w, page.candles);
    w.field_bool("complete", page.complete);
    w.end_object();
  });
}

// A bare array without an object around it, the form read_live_candles takes.
support::JsonResult<std::string> live_candles_json(std::span<const LiveCandle> candles) {
  return written(16 + candles.size() * 200, [&](JsonWriter& w) { write_candles(w, candles); });
}

namespace {

// A whole chart's answer, millions of bytes of floats, in two steps on several threads: each
// line's array is written on its own, then the arrays and the text around them are copied into
// the answer, which is only ever touched by those copies.
support::JsonResult<std::string> parallel_indicator_results_json(std::span<const IndicatorResult> results,
                                                                 std::size_t threads) {
  // Collected result by result and line by line, the same order in which write_result visits them
  // below. That is what makes arrays[k] belong to places[k]. The pointers refer into `results`,
  // which must stay unchanged during the call.
  std::vector<const composition::Observations*> lines;
  for (const IndicatorResult& r : results)
    for (const IndicatorLine& line : r.lines) lines.push_back(&line.values);
  // Sized before the threads start, so each task assigns only its own element and no lock is
  // needed.
  std::vector<support::JsonResult<std::string>> arrays(lines.size());
  support::run_in_parallel(lines.size(), threads, [&](std::size_t i) {
    // Room for the two brackets, and for each value its longest text plus a comma.
    arrays[i] = written(2 + lines[i]->size() * (support::kJsonFloatRoom + 1),
                        [&](JsonWriter& w) { w.f64_array(lines[i]->values(), lines[i]->known()); });
  });
  // Checked only after the parallel step, so with several failures the first in line order is
  // returned, whichever thread failed first.
  for (auto& array : arrays)
    if (!array) return std::unexpected(std::move(array.error()));

  // The text around the arrays, and the place of each array in it.
  std::vector<std::size_t> places;
  VELMAR_TRY(const std::string around, written(64 + results.size() * 128, [&](JsonWriter& w) {
               w.begin_array();
               for (const IndicatorResult& r : results) {
                 write_result(w, r, [&](JsonWriter& w, const IndicatorLine&) {
                   // The writer has just put out the key, so its size is the offset where this
                   // line's array belongs. The empty raw call then stands in for the value without
                   // adding a byte.
                   places.push_back(w.size());
                   w.raw("");
                 });
               }
               w.end_array();
             }));
  // Piece k: array k - 1 (none for k = 0), then the text from place k - 1 (or the start) to place k
  // (or the end); `starts` says where each piece goes.
  const std::size_t pieces = lines.size() + 1;
  // For example, with places 40 and 70 in a text of 100 bytes, the pieces take the ranges 0 to 40,
  // 40 to 70 and 70 to 100.
  const auto from = [&](std::size_t k) { return k == 0 ? 0 : places[k - 1]; };
  const auto to = [&](std::size_t k) { return k == lines.size() ? around.size() : places[k]; };
  // One entry more than there are pieces, so that the last holds the total length. With the ranges
  // above and arrays of 10 and 20 bytes, the starts are 0, 40 and 80 and the total is 130, which
  // is 100 + 10 + 20.
  std::vector<std::size_t> starts(pieces + 1, 0);
  for (std::size_t k = 0; k < pieces; ++k)
    starts[k + 1] = starts[k] + (k == 0 ? 0 : arrays[k - 1]->size()) + to(k) - from(k);
  std::string out;
  // Avoids filling the string with zeros before the real bytes arrive. In return, every byte up to
  // the returned size must be written here; the pieces lie end to end without overlap, so they
  // cover it all and can be copied at the same time.
  out.resize_and_overwrite(starts[pieces], [&](char* p, std::size_t size) {
    support::run_in_parallel(pieces, threads, [&](std::size_t k) {
      char* at = p + starts[k];
      // std::copy returns the position after the array, which is where the text of this piece
      // starts.
      if (k != 0) at = std::copy(arrays[k - 1]->begin(), arrays[k - 1]->end(), at);
      std::copy(around.begin() + static_cast<std::ptrdiff_t>(from(k)),
                around.begin() + static_cast<std::ptrdiff_t>(to(k)), at);
    });
    return size;
  });
  return out;
}

}  // namespace

// Counts the values first, because the total decides the route: five lines of 8,000 values reach
// the limit of 40,000 and go parallel if there is more than one core. Both routes use
// write_result, so a change to the keys there reaches both.
support::JsonResult<std::string> indicator_results_json(std::span<const IndicatorResult> results) {
  std::size_t values = 0;
  for (const IndicatorResult& r : results)
    for (const IndicatorLine& line : r.lines) values += line.values.size();
  // hardware_concurrency may return 0 when the number is unknown; that counts as one thread.
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  if (values >= kParallelValues && threads > 1) return parallel_indicator_results_json(results, threads);
  return written(64 + results.size() * 128 + values * 20, [&](JsonWriter& w) {
    w.begin_array();
    for (const IndicatorResult& r : results)
      write_result(w, r, [](JsonWriter& w, const IndicatorLine& line) { w.f64_array(line.values.values(), line.values.known()); });
    w.end_array();
  });
}

// The stored change percentage is read like any other field, not computed again from the closes.
decode::DecodeResult<std::vector<LiveCandle>> read_live_candles(const Json& value) {
  return decode::from_value(decode::array_of(decode::ref(candle_reader())), value);
}

// Each element goes through read_request on its own, so one list may mix the object and array
// forms.
decode::DecodeResult<std::vector<IndicatorRequest>> read_indicator_requests(const Json& value) {
  return decode::from_value(decode::array_of(decode::reader_fn<IndicatorRequest>(read_request)), value);
}

}  // namespace velmar::binance
