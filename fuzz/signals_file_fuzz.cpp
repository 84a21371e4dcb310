// The signals file against a dataset of five daily candles: rules read have one state per candle.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datasets/csv_import.hpp"
#include "fuzz/fuzz_support.hpp"
#include "runs/signals_file.hpp"

using namespace velmar;

namespace {

// 2024-03-01 to 2024-03-05.
const datasets::Dataset& five_days() {
  // Built on the first call and shared by all later inputs, so the import runs once per process.
  static const datasets::Dataset dataset = [] {
    std::string csv = "timestamp,open,high,low,close,volume\n";
    // Opening times step by one day in milliseconds, matching the 86,400 seconds in the spec: day
    // 0 is 1709251200000 and day 4 is 1709596800000.
    for (int day = 0; day < 5; ++day) csv += std::to_string(1'709'251'200'000 + day * 86'400'000LL) + ",10,12,9,11,5\n";
    datasets::ImportSpec spec{"BTCUSDT", "Example Exchange", "BTC", "USDT", 86'400,
                              datasets::TimestampFormat::unix_millis, "fuzz"};
    return datasets::import_csv(csv, "days.csv", spec).value();
  }();
  return dataset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto file = runs::parse_signals_file(fuzz::text_of(data, size), "signals.csv", five_days());
  // A refused file is a valid outcome, so the check below applies only to rules that were read,
  // each of which needs exactly 5 values.
  if (!file) return 0;
  for (const auto& rule : file->rules) {
    fuzz::require(rule.values.size() == five_days().candles.size(), "one state per candle");
    (void)runs::signal_rule_column(rule);
  }
  return 0;
}
