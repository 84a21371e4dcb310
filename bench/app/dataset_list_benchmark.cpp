// dataset_list over 20 stored datasets of 100,000 rows in about 20 MiB each: the store's own
// listing, one dataset after another, against the command's listing, side by side on the
// runtime's blocking pool. Both open and re-import every dataset in full.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/runtime.hpp"
#include "app/states/datasets_state.hpp"
#include "datasets/dataset_store.hpp"
#include "support/random.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;

constexpr int kDatasets = 20;
constexpr int kRows = 100'000;

// One-minute candles whose numbers carry 30 fraction digits: about 20 MiB.
const std::string& wide_csv() {
  static const std::string csv = [] {
    std::string out = "timestamp,open,high,low,close,volume\n";
    out.reserve(21'000'000);
    const std::string fraction = ".123456789012345678901234567890";
    for (int i = 0; i < kRows; ++i) {
      const std::string base = std::to_string(40'000 + i % 997);
      out += std::to_string(1'704'067'200'000 + std::int64_t{i} * 60'000) + ",";
      out += base + fraction + ",9" + base + fraction + ",1" + base.substr(1) + fraction + "," + base + fraction + ",";
      out += std::to_string(1 + i % 5000) + fraction + "\n";
    }
    return out;
  }();
  return csv;
}

class StoredRoot {
 public:
  StoredRoot() : path_(fs::temp_directory_path() / ("velmar-bench-list-" + support::uuid_v4())) {
    for (int i = 0; i < kDatasets; ++i) {
      datasets::ImportSpec spec{"BTCUSDT", "Example Exchange", "BTC", "USDT", 60,
                                datasets::TimestampFormat::unix_millis, "benchmark " + std::to_string(i)};
      auto stored = datasets::store_dataset(path_, wide_csv(), "bench.csv", spec);
      if (!stored) throw std::runtime_error(stored.error().display());
    }
  }
  ~StoredRoot() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const StoredRoot& root() {
  static const StoredRoot stored;
  return stored;
}

void BM_ListStoredDatasetsOneByOne(benchmark::State& state) {
  const fs::path& path = root().path();
  for (auto _ : state) {
    auto manifests = datasets::list_stored_datasets(path);
    if (!manifests || manifests->size() != kDatasets) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(manifests);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDatasets * wide_csv().size()));
}
BENCHMARK(BM_ListStoredDatasetsOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DatasetListSideBySide(benchmark::State& state) {
  Runtime runtime(2);
  const SpawnBlocking spawn = [&](std::function<void()> job) { runtime.spawn_blocking(std::move(job)); };
  const fs::path& path = root().path();
  for (auto _ : state) {
    auto manifests = list_verified_datasets(path, spawn);
    if (!manifests || manifests->size() != kDatasets) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(manifests);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDatasets * wide_csv().size()));
}
BENCHMARK(BM_DatasetListSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmar::app
