// Benchmarks of the support library: the compact writer on a report-like object and SHA-256.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "support/digest.hpp"
#include "support/json.hpp"

namespace {

using velmar::support::Json;

// A report-like object: six 100,000-element float arrays (equity, drawdown, closes, ...) and some
// scalar fields.
Json report_like() {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> price(10.0, 70000.0);
  Json report = Json::object();
  const char* names[] = {"closes", "drawdown", "equity", "exposure", "returns", "signal"};
  for (const char* name : names) {
    Json a = Json::array();
    // Working on the underlying vector allows reserving, so the array does not reallocate while it
    // fills.
    auto& arr = a.get_ref<Json::array_t&>();
    arr.reserve(100000);
    for (int i = 0; i < 100000; ++i) arr.emplace_back(price(rng));
    // Indexing creates the series object on first use; the move avoids copying 100,000 elements.
    report["series"][name] = std::move(a);
  }
  // The quotes and the newline in the name make the writer take its escaping path.
  report["metrics"] = {{"trades", 412}, {"winRate", 0.5412}, {"netProfitPct", 12.75}, {"name", "rsi \"long\"\n"}};
  report["formatVersion"] = 1;
  return report;
}

void BM_JsonToVecReport(benchmark::State& state) {
  Json report = report_like();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = velmar::support::json_to_vec(report);
    bytes = out->size();
    benchmark::DoNotOptimize(out->data());
  }
  // Throughput is counted in bytes written, taken from the last output, since the report stays the
  // same.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_JsonToVecReport)->Unit(benchmark::kMillisecond);

void BM_Sha256_20MiB(benchmark::State& state) {
  // 20 << 20 is 20,971,520 bytes, filled before the timing starts.
  std::string data(20u << 20, '\0');
  std::mt19937_64 rng(7);
  for (auto& c : data) c = static_cast<char>(rng());
  for (auto _ : state) {
    auto hex = velmar::support::sha256_hex(data);
    benchmark::DoNotOptimize(hex.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(data.size()) * state.iterations());
}
BENCHMARK(BM_Sha256_20MiB)->Unit(benchmark::kMillisecond);

}  // namespace



namespace {
// The same writer into a buffer reused across iterations (no allocation, no page faults).
void BM_AppendJsonReusedBuffer(benchmark::State& state) {
  Json report = report_like();
  std::string out;
  // 33,554,432 bytes. The 600,000 floats at 25 bytes each would need 15,000,000, so the buffer has
  // no cause to grow.
  out.reserve(32u << 20);
  for (auto _ : state) {
    // Clearing comes before the write: the text would otherwise pile up, and the last output must
    // survive the loop for its size to be read below.
    out.clear();
    auto r = velmar::support::append_json(out, report);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(out.size()) * state.iterations());
}
BENCHMARK(BM_AppendJsonReusedBuffer)->Unit(benchmark::kMillisecond);
}  // namespace
// Defines main for the whole program and runs the benchmarks registered in the sources linked with
// it, so no other source may define one.
BENCHMARK_MAIN();
