// The candle CSV import. The first byte picks the timestamp format and the interval; the rest is the
// file. An imported dataset holds candles in time order on the declared grid.
#include <cstddef>
#include <cstdint>

#include "datasets/csv_import.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::uint32_t kIntervals[] = {60, 3600, 86400, 604800};
  datasets::ImportSpec spec{"BTCUSDT", "Example Exchange", "BTC", "USDT", kIntervals[data[0] & 3],
                            (data[0] & 4) != 0 ? datasets::TimestampFormat::rfc3339
                                               : datasets::TimestampFormat::unix_millis,
                            "fuzz"};
  auto dataset = datasets::import_csv(fuzz::text_of(data + 1, size - 1), "fuzz.csv", spec);
  if (!dataset) return 0;
  const auto& candles = dataset->candles;
  fuzz::require(!candles.empty() && candles.size() == dataset->manifest.rows, "rows counted");
  const std::int64_t step = std::int64_t{spec.interval_seconds} * 1000;
  for (std::size_t i = 1; i < candles.size(); ++i) {
    fuzz::require(candles[i].open_time - candles[i - 1].open_time == step, "candles on the grid without gaps");
  }
  return 0;
}
