// The World data snapshot at its size limit: verifying a 16 MiB signed body (signature, reading,
// content checks, figures), loading the stored pair of that size from disk, and writing its answer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "public_data/public_data_client.hpp"
#include "test_collector.hpp"

namespace velmar::public_data {
namespace {

namespace fs = std::filesystem;

// Times verifying, loading and serialising one signed World data body built to just under the body
// limit. The three benchmarks share a static fixture holding the body, its signature, the key and
// the service, so generating and signing stay outside the timed loops. The loading benchmark first
// stores the pair through its client, while the answer benchmark verifies once to get the data it
// writes. A fixed time is used throughout, so the checks do not depend on the machine's clock.
constexpr std::int64_t kNow = 1'735'689'600'000;  // 2025-01-01T00:00:00Z
constexpr std::int64_t kDay = 86'400'000;
// The 4096 bytes held back leave room for what is still appended once the size test has passed for
// the last time: a series header or a point, then the closing brackets.
constexpr std::size_t kTarget = kBodyLimit - 4096;

// A document of daily series (the checks' limit of 200,000 points each) filling the body limit.
std::string large_body() {
  std::string body = R"({"format":"velmar.public-data","formatVersion":1,"generatedAt":)" + std::to_string(kNow) +
                     R"(,"sources":[{"id":"treasury","name":"US Treasury","url":"https://treasury.example",)"
                     R"("license":"Public domain","termsUrl":"https://treasury.example/terms","citation":"US Treasury",)"
                     R"("status":"ok","checkedAt":)" + std::to_string(kNow) + R"(,"lastSuccessAt":)" + std::to_string(kNow) +
                     R"(}],"series":[)";
  body.reserve(kBodyLimit);
  for (int s = 0; body.size() < kTarget; ++s) {
    if (s > 0) body += ',';
    body += R"({"id":"series.)" + std::to_string(s) + R"(","sourceId":"treasury","title":"Yield","topic":"Rates",)"
            R"("region":"US","unit":"Percent a year, par yield","frequency":"daily","revises":false,"points":[)";
    for (int i = 0; i < 200'000 && body.size() < kTarget; ++i) {
      if (i > 0) body += ',';
      // Times rise by one day a point: i = 0 gives kNow minus 200,000 days, or
      // -15,544,310,400,000, and i = 199,999 gives the day before kNow, so no point lies after
      // generatedAt. Values cycle from 3.000000 to 3.996000.
      body += '[' + std::to_string(kNow - (200'000 - i) * kDay) + ',' + std::to_string(3 + (i % 997) / 1000.0) + ']';
    }
    body += "]}";
  }
  body += R"(],"events":[]})";
  return body;
}

// Members initialise in declaration order, so the collector and the body must stay above the
// signature and key made from them.
struct Fixture {
  fakes::TestCollector collector;
  std::string body = large_body();
  std::string signature = collector.sign(body);
  CollectorKey key = collector.public_key();
  SnapshotService service = SnapshotService::at("https://data.example/v1/snapshot.json").value();
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void BM_VerifySnapshot16MiB(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto snapshot = verify_snapshot(f.body, f.signature, f.key, f.service.attribution(), kNow);
    if (!snapshot) state.SkipWithError(snapshot.error().c_str());
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.body.size()));
  state.counters["body_MiB"] = static_cast<double>(f.body.size()) / (1 << 20);
}
BENCHMARK(BM_VerifySnapshot16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSavedSnapshot16MiB(benchmark::State& state) {
  const Fixture& f = fixture();
  // The process id keeps concurrent runs out of each other's folder, which is deleted after the
  // loop.
  const fs::path folder = fs::temp_directory_path() / ("velmar-world-bench-" + std::to_string(::getpid()));
  const PublicDataClient client(folder, f.service, f.key);
  if (!client.save_snapshot(f.body, f.signature, kNow)) state.SkipWithError("the pair could not be stored");
  for (auto _ : state) {
    auto snapshot = client.load_saved_snapshot(kNow);
    if (!snapshot) state.SkipWithError("the stored pair did not load");
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.body.size()));
  fs::remove_all(folder);
}
BENCHMARK(BM_LoadSavedSnapshot16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldDataAnswer16MiB(benchmark::State& state) {
  const Fixture& f = fixture();
  // Verified once before the loop, so only the writing is timed.
  const WorldData data = verify_snapshot(f.body, f.signature, f.key, f.service.attribution(), kNow).value();
  for (auto _ : state) {
    auto text = world_data_json(data);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WorldDataAnswer16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmar::public_data
