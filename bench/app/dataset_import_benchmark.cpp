// dataset_import of 100,000 one-minute candles (5.7 MB of CSV) through the loopback host, as the
// page calls it, beside its parts: the call's arguments read and the CSV imported.
#include <benchmark/benchmark.h>

#include <httplib.h>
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

// The application behind a loopback host, called as the page calls it.
class HostBench {
 public:
  // The status of one call over its own connection.
  int call(std::string_view name, const std::string& body) {
    httplib::Client client("127.0.0.1", app_.host().port());
    client.set_read_timeout(60, 0);
    const httplib::Headers token{{"X-Velmar-Token", app_.host().token().text()}};
    auto answer = client.Post("/ipc/" + std::string(name), token, body, "application/json");
    return answer ? answer->status : -1;
  }

 private:
  LoopbackApp app_{"velmar-import-bench-"};
};

HostBench& host() {
  static HostBench b;
  return b;
}

void report_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv().size()));
  state.counters["csv_bytes"] = static_cast<double>(csv().size());
}

// The same CSV each time: imported and checked, found stored with equal bytes.
void BM_DatasetImportThroughHost(benchmark::State& state) {
  const std::string body = import_args(csv());
  for (auto _ : state)
    if (host().call("dataset_import", body) != 200) state.SkipWithError("dataset_import refused");
  report_bytes(state);
}

// A CSV not stored before each time (its last volume differs): imported, checked and written.
void BM_DatasetImportNewThroughHost(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = csv();
    text.replace(text.size() - 3, 2, std::to_string(10 + n++ % 90));
    const std::string body = import_args(text);
    state.ResumeTiming();
    if (host().call("dataset_import", body) != 200) state.SkipWithError("dataset_import refused");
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
