/*
 * Makes candles by hashing the symbol and the open time, so nothing is stored and any candle can
 * be made alone and in any order. Prices and volumes stay integers until they are written as text.
 * candle_fields() derives the remaining columns, and both the archive's CSV line and the klines
 * JSON row are built from it, so the two agree on the same candle.
 */
#include "fake_candles.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace velmar::fakes {
namespace {

// Shifts and multiplications modulo 2^64 spread each input bit over the word, so neighbouring open
// times give unrelated values.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// An FNV-1a hash. The cast to unsigned char keeps the result the same whether char is signed or
// not.
std::uint64_t symbol_seed(std::string_view symbol) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : symbol) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return h;
}

// Writes value / scale, then the remainder padded to `digits`, then extra zeros: 1234 with 100, 2
// and 6 gives "12.34000000". The value must not be negative, as the remainder would carry a minus
// sign of its own, and pad_zeros can be at most the nine zeros of the literal.
std::string fixed(std::int64_t value, std::int64_t scale, int digits, int pad_zeros) {
  char out[48];
  std::snprintf(out, sizeof out, "%lld.%0*lld%.*s", static_cast<long long>(value / scale), digits,
                static_cast<long long>(value % scale), pad_zeros, "000000000");
  return out;
}

}  // namespace

FakeCandle fake_candle(std::string_view symbol, std::int64_t open_time) {
  const std::uint64_t seed = symbol_seed(symbol);
  const std::uint64_t h = mix(seed ^ static_cast<std::uint64_t>(open_time));
  const auto base = static_cast<std::int64_t>(10'000 + seed % 5'000'000);
  // A slow wave over about ten days keeps prices moving without a stored walk.
  const std::int64_t wave = (open_time / 3'600'000) % 480;
  // The level climbs for 240 hours and falls for 240. With a base of 1,000,000 each hour moves it
  // by 101, up to 24,240 above the base.
  const std::int64_t level = base + (wave < 240 ? wave : 480 - wave) * (base / 10'000 + 1);
  FakeCandle c;
  c.open_time = open_time;
  c.open = level + static_cast<std::int64_t>(h % 2001) - 1000;
  c.close = level + static_cast<std::int64_t>((h >> 16) % 2001) - 1000;
  c.high = std::max(c.open, c.close) + static_cast<std::int64_t>((h >> 32) % 300);
  c.low = std::min(c.open, c.close) - static_cast<std::int64_t>((h >> 44) % 300);
  c.volume = static_cast<std::int64_t>((h >> 8) % 100'000'000'000ull) + 1;
  return c;
}

std::optional<std::int64_t> interval_step(std::string_view interval) {
  constexpr std::array<std::pair<std::string_view, std::int64_t>, 8> steps{{{"1m", 60'000},
                                                                          {"5m", 300'000},
                                                                          {"15m", 900'000},
                                                                          {"30m", 1'800'000},
                                                                          {"1h", 3'600'000},
                                                                          {"4h", 14'400'000},
                                                                          {"1d", 86'400'000},
                                                                          {"1w", 604'800'000}}};
  for (const auto& [name, step] : steps)
    if (name == interval) return step;
  return std::nullopt;
}

std::int64_t grid_open(std::int64_t millis, std::int64_t step) {
  const std::int64_t origin = step == 604'800'000 ? 345'600'000 : 0;
  const std::int64_t since = millis - origin;
  // Division truncates toward zero, so a negative remainder needs one step less: -1 with a step of
  // 60,000 gives 0 - 1, an open time of -60,000.
  const std::int64_t floored = since / step - (since % step < 0 ? 1 : 0);
  return origin + floored * step;
}

std::string hundredths_text(std::int64_t value) { return fixed(value, 100, 2, 6); }
std::string units_text(std::int64_t value) { return fixed(value, 100'000'000, 8, 0); }

std::array<std::string, 12> candle_fields(const FakeCandle& c, std::int64_t step_millis, bool microseconds) {
  const std::int64_t scale = microseconds ? 1000 : 1;
  const std::int64_t close_time = c.open_time + step_millis - 1;
  // Only whole base units count: a volume of 250,000,000 (2.5 units) at a close of 1,000 gives 2 *
  // 1,000, written "20.00000000".
  const std::int64_t quote_volume = c.volume / 100'000'000 * c.close;
  // In microseconds the close time gains 999 to remain the last instant of the candle:
  // 1704070799999 becomes 1704070799999999.
  return {std::to_string(c.open_time * scale), hundredths_text(c.open), hundredths_text(c.high), hundredths_text(c.low),
          hundredths_text(c.close), units_text(c.volume), std::to_string(close_time * scale + (microseconds ? 999 : 0)),
          hundredths_text(quote_volume), std::to_string(c.volume % 9973), units_text(c.volume / 2),
          hundredths_text(quote_volume / 2), "0"};
}

std::string archive_line(const FakeCandle& c, std::int64_t step_millis, bool microseconds) {
  const auto fields = candle_fields(c, step_millis, microseconds);
  std::string line = fields[0];
  for (std::size_t i = 1; i < fields.size(); ++i) (line += ',') += fields[i];
  return line;
}

std::string kline_row(const FakeCandle& c, std::int64_t step_millis) {
  const auto fields = candle_fields(c, step_millis, false);
  std::string row = "[";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    // Open time, close time and trades.
    const bool integer = i == 0 || i == 6 || i == 8;
    row += integer ? fields[i] : '"' + fields[i] + '"';
  }
  return row + "]";
}

std::string import_line(const FakeCandle& c) {
  return std::to_string(c.open_time) + "," + hundredths_text(c.open) + "," + hundredths_text(c.high) + "," +
         hundredths_text(c.low) + "," + hundredths_text(c.close) + "," + units_text(c.volume);
}

}  // namespace velmar::fakes
