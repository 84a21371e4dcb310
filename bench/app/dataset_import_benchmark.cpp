// dataset_import of 100,000 one-minute candles (5.7 MB of CSV) through the loopback host, from the
// request's first byte sent to the answer's last byte read, beside its parts: the call's arguments read
// and the CSV imported.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app/dispatch/args.hpp"
#include "bench/app/loopback_app.hpp"
#include "datasets/csv_import.hpp"
#include "runs/testing/backtest_fixture.hpp"

namespace velmar::app {
namespace {

const std::string& csv() {
  static const std::string text = runs::testing::benchmark_csv();
  return text;
}

std::string import_args(const std::string& text) {
  return nlohmann::json{{"csv", text}, {"fileName", "minutes.csv"}, {"spec", kBenchImportSpec}}.dump();
}

// The application behind a loopback host, called as the page's browser calls it.
LoopbackApp& host() {
  static LoopbackApp app("velmar-import-bench-");
  return app;
}

// One call through the host, from its request's first byte sent to its answer's last byte read.
void call(benchmark::State& state, const std::string& request) {
  if (host().through_host(request).status != 200) state.SkipWithError("dataset_import refused");
}

void report_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv().size()));
  state.counters["csv_bytes"] = static_cast<double>(csv().size());
}

// The same CSV each time: imported and checked, found stored with equal bytes.
void BM_DatasetImportThroughHost(benchmark::State& state) {
  const std::string request = host().request("dataset_import", import_args(csv()));
  for (auto _ : state) call(state, request);
  report_bytes(state);
}

// A CSV not stored before each time (its last volume differs): imported, checked and written.
void BM_DatasetImportNewThroughHost(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = csv();
    text.replace(text.size() - 3, 2, std::to_string(10 + n++ % 90));
    const std::string request = host().request("dataset_import", import_args(text));
    state.ResumeTiming();
    call(state, request);
  }
  report_bytes(state);
}

// The call's arguments as the dispatcher reads them.
void BM_ReadImportArguments(benchmark::State& state) {
  const std::string body = import_args(csv());
  for (auto _ : state) benchmark::DoNotOptimize(read_call_arguments(body));
  report_bytes(state);
}

// The CSV parsed and checked, without a call around it (its rows read in pieces on a few threads).
void BM_ImportCsv(benchmark::State& state) {
  const datasets::ImportSpec spec = runs::testing::benchmark_spec();
  for (auto _ : state) benchmark::DoNotOptimize(datasets::import_csv(csv(), "minutes.csv", spec));
  report_bytes(state);
}

BENCHMARK(BM_DatasetImportThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DatasetImportNewThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ReadImportArguments)->Unit(benchmark::kMillisecond);
// The same, its rows read on this thread alone.
void BM_ImportCsvOneThread(benchmark::State& state) {
  const datasets::ImportSpec spec = runs::testing::benchmark_spec();
  for (auto _ : state) benchmark::DoNotOptimize(datasets::import_csv_in_pieces(csv(), "minutes.csv", spec, 1));
  report_bytes(state);
}

BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportCsvOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmar::app
