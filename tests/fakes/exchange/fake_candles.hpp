#pragma once
// Test helper: the fake exchange's candles, the same for a symbol and an open time on every call.
// Prices carry eight decimals like the exchange's own files; high and low contain open and close.
//   FakeCandle c = fake_candle("BTCUSDT", 1704067200000);
//   archive_line(c, 3'600'000, false);   // "1704067200000,40234.17000000,...,1704070799999,...,0"
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::fakes {

struct FakeCandle {
  std::int64_t open_time = 0;
  // In hundredths of the quote currency.
  std::int64_t open = 0, high = 0, low = 0, close = 0;
  std::int64_t volume = 0;  // in 1e-8 units of the base currency
};

[[nodiscard]] FakeCandle fake_candle(std::string_view symbol, std::int64_t open_time);

// The length in milliseconds of "1m", "5m", "15m", "30m", "1h", "4h", "1d" or "1w".
[[nodiscard]] std::optional<std::int64_t> interval_step(std::string_view interval);
// The open time of the candle of `step` that holds `millis`: the grid starts at the epoch, and
// for weeks on Monday 1970-01-05.
[[nodiscard]] std::int64_t grid_open(std::int64_t millis, std::int64_t step);

// "12.34000000" from hundredths, "0.00012345" from 1e-8 units.
[[nodiscard]] std::string hundredths_text(std::int64_t value);
[[nodiscard]] std::string units_text(std::int64_t value);

// The twelve fields of an archive row or a klines row: open time, open, high, low, close, volume,
// close time, quote volume, trades, taker buy base and quote volume, ignore. Times in microseconds
// when asked.
[[nodiscard]] std::array<std::string, 12> candle_fields(const FakeCandle& candle, std::int64_t step_millis,
                                                        bool microseconds);
// The fields joined by commas, as the archive's CSV writes them.
[[nodiscard]] std::string archive_line(const FakeCandle& candle, std::int64_t step_millis, bool microseconds);
// The JSON row of the klines endpoint: times, trades and the last field's "0" as the exchange
// writes them (integers, and the rest as decimal texts).
[[nodiscard]] std::string kline_row(const FakeCandle& candle, std::int64_t step_millis);
// The six fields of an import row: "{openTime},{open},{high},{low},{close},{volume}".
[[nodiscard]] std::string import_line(const FakeCandle& candle);

}  // namespace velmar::fakes
