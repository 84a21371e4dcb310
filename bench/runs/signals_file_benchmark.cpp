// Reading a signals file of the largest size, 64 MiB, against a dataset of 100,000 candles:
// one row per candle, 16 rule columns, cells padded with spaces.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "runs/signals_file.hpp"
#include "runs/testing/runs_fixture.hpp"

namespace velmar::runs {
namespace {

// Builds a signals text of exactly the permitted size and times parsing it against the dataset its
// rows came from. Row times are copied from the candles, so the generator and the parser must be
// given the same dataset. The parse counts as good only if it yields one row per candle.
constexpr std::size_t kCandles = 100'000;

std::string largest_signals_file(const datasets::Dataset& dataset) {
  std::string text = "time";
  for (int k = 0; k < 8; ++k) text += ",entry:rule_" + std::to_string(k) + ",exit:rule_" + std::to_string(k);
  text += "\n";
  // With a 64 MiB limit and the 205-byte header this gives 671 bytes a row, newline included; the
  // division leaves 8,659 bytes over.
  const std::size_t row_bytes = (kMaxSignalsFileBytes - text.size()) / kCandles;
  const char* cells[] = {"1", "0", "", "true", "FALSE"};
  for (std::size_t i = 0; i < kCandles; ++i) {
    std::string row = std::to_string(dataset.candles[i].open_time);
    // The five spellings shift by one column from row to row, so a column meets them all.
    for (std::size_t k = 0; k < 16; ++k) row += std::string(",") + cells[(i + k) % 5];
    // The 1 is for the newline. The subtraction is unsigned, so the bare row must stay shorter
    // than row_bytes.
    const std::size_t pad = row_bytes - row.size() - 1;
    // Spread the padding over the cells: spaces before each value.
    std::string padded = row.substr(0, row.find(','));
    std::size_t start = row.find(',');
    for (std::size_t k = 0; k < 16; ++k) {
      const std::size_t next = row.find(',', start + 1);
      // The first pad % 16 cells take one extra space: a pad of 600 gives eight cells 38 and eight
      // cells 37.
      padded += ',' + std::string(pad / 16 + (k < pad % 16 ? 1 : 0), ' ') +
                row.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1);
      start = next;
    }
    text += padded + "\n";
  }
  // Fills the bytes left by the division with spaces after the last newline, which must not count
  // as a row.
  text.resize(kMaxSignalsFileBytes, ' ');
  return text;
}

void BM_ParseLargestSignalsFile(benchmark::State& state) {
  const datasets::Dataset dataset = testing::make_dataset(kCandles, 0, 60);
  const std::string text = largest_signals_file(dataset);
  for (auto _ : state) {
    auto file = parse_signals_file(text, "signals.csv", dataset);
    if (!file || file->rows != kCandles) state.SkipWithError("the file did not parse");
    benchmark::DoNotOptimize(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseLargestSignalsFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::runs
