// Reading a large call's arguments: 10,000 open times and 10,000 closes, through the fast road
// and through nlohmann's own parse, each with the value taken apart again.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "support/json_quick.hpp"

namespace velmar::support {
namespace {

const std::string& chart_args() {
  static const std::string text = [] {
    Json open_times = Json::array();
    Json closes = Json::array();
    for (int i = 0; i < 10'000; ++i) {
      open_times.push_back(1'704'067'200'000 + static_cast<std::int64_t>(i) * 3'600'000);
      closes.push_back(40'000 + 500 * std::sin(i / 40.0) + i % 17);
    }
    return Json{{"openTimes", open_times}, {"closes", closes}, {"quote", "USDT"}}.dump();
  }();
  return text;
}

void BM_QuickParseChartArgs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parse_json_or_discarded(chart_args()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chart_args().size()));
}
BENCHMARK(BM_QuickParseChartArgs)->Unit(benchmark::kMicrosecond);

void BM_NlohmannParseChartArgs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(chart_args(), nullptr, false));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chart_args().size()));
}
BENCHMARK(BM_NlohmannParseChartArgs)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmar::support
