// The candle CSV import. The first byte picks the timestamp format, the interval and a count of
// pieces; the rest is the file. An imported dataset holds candles in time order on the declared grid,
// and the file read in that many pieces at once answers as read in one.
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
  const std::size_t pieces = 2 + (data[0] >> 3) % 8;
  const auto text = fuzz::text_of(data + 1, size - 1);
  auto dataset = datasets::import_csv_in_pieces(text, "fuzz.csv", spec, 1);
  auto split = datasets::import_csv_in_pieces(text, "fuzz.csv", spec, pieces);
  fuzz::require(split.has_value() == dataset.has_value(), "read in pieces, the file imports as read in one");
  if (!dataset) {
    fuzz::require(split.error() == dataset.error(), "read in pieces, the file is refused as read in one");
    return 0;
  }
  fuzz::require(split->manifest == dataset->manifest && split->candles == dataset->candles,
                "read in pieces, the file gives the dataset read in one");
  const auto& candles = dataset->candles;
  fuzz::require(!candles.empty() && candles.size() == dataset->manifest.rows, "rows counted");
  const std::int64_t step = std::int64_t{spec.interval_seconds} * 1000;
  for (std::size_t i = 1; i < candles.size(); ++i) {
    fuzz::require(candles[i].open_time - candles[i - 1].open_time == step, "candles on the grid without gaps");
  }
  return 0;
}
