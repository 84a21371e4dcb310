// Import, open and listing of candle datasets at the import's limits: 100,000 rows in about 20 MiB.
// Wall-clock time where the import digests the file on a second thread.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "datasets/csv_import.hpp"
#include "datasets/dataset_store.hpp"
#include "support/digest.hpp"
#include "support/random.hpp"

namespace velmar::datasets {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kStart = 1'704'067'200'000;  // 2024-01-01T00:00:00Z
constexpr int kRows = 100'000;

ImportSpec minute_spec(TimestampFormat format, std::string source = "benchmark") {
  return {"BTCUSDT", "Example Exchange", "BTC", "USDT", 60, format, std::move(source)};
}

// "YYYY-MM-DDThh:mm:ss.000Z" of a Unix millisecond time.
std::string rfc3339(std::int64_t millis) {
  const std::int64_t seconds = millis / 1000;
  std::int64_t z = seconds / 86'400 + 719'468;
  const std::int64_t era = z / 146'097;
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", static_cast<int>(year),
                static_cast<int>(month), static_cast<int>(day), static_cast<int>(seconds / 3600 % 24),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

// A decimal with `integer` digits before the point and `fraction` after, first digit not 0.
std::string decimal(std::mt19937_64& rng, int integer, int fraction) {
  std::string out(1, static_cast<char>('1' + rng() % 9));
  for (int i = 1; i < integer; ++i) out.push_back(static_cast<char>('0' + rng() % 10));
  out.push_back('.');
  for (int i = 0; i < fraction; ++i) out.push_back(static_cast<char>('0' + rng() % 10));
  return out;
}

// One-minute candles: open = close = p, high = "9" + p (one digit more), low = p with its first
// digit made 1.
std::string minute_csv(bool rfc_times, int price_fraction, int volume_fraction) {
  std::mt19937_64 rng(7);
  std::string out = "timestamp,open,high,low,close,volume\n";
  for (std::int64_t i = 0; i < kRows; ++i) {
    const std::int64_t open_time = kStart + i * 60'000;
    const std::string p = decimal(rng, 5, price_fraction);
    out += rfc_times ? rfc3339(open_time) : std::to_string(open_time);
    out += ',' + p + ",9" + p + ",1" + p.substr(1) + ',' + p + ',' + decimal(rng, 7, volume_fraction) + '\n';
  }
  return out;
}

// About 20 MiB: RFC 3339 times and decimals of 30 and more significant digits.
const std::string& high_precision_csv() {
  static const std::string csv = minute_csv(true, 29, 26);
  return csv;
}
// About 9 MiB: Unix millisecond times and eight decimals, as exchanges publish them.
const std::string& exchange_csv() {
  static const std::string csv = minute_csv(false, 8, 8);
  return csv;
}

void import_benchmark(benchmark::State& state, const std::string& csv, TimestampFormat format) {
  for (auto _ : state) {
    auto dataset = import_csv(csv, "bench.csv", minute_spec(format));
    if (!dataset) state.SkipWithError(dataset.error().display().c_str());
    benchmark::DoNotOptimize(dataset);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv.size()));
  state.counters["MiB"] = static_cast<double>(csv.size()) / 1048576.0;
}

void BM_ImportCsvHighPrecision(benchmark::State& state) {
  import_benchmark(state, high_precision_csv(), TimestampFormat::rfc3339);
}
BENCHMARK(BM_ImportCsvHighPrecision)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportCsvExchangeStyle(benchmark::State& state) {
  import_benchmark(state, exchange_csv(), TimestampFormat::unix_millis);
}
BENCHMARK(BM_ImportCsvExchangeStyle)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bounds of the import on the same bytes: their SHA-256 alone, and std::from_chars alone over the
// number fields of every row.
void BM_Sha256OfTheHighPrecisionFile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(support::sha256_hex(high_precision_csv()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * high_precision_csv().size()));
}
BENCHMARK(BM_Sha256OfTheHighPrecisionFile)->Unit(benchmark::kMillisecond);

void BM_FromCharsOfTheHighPrecisionNumbers(benchmark::State& state) {
  const std::string& csv = high_precision_csv();
  const char* const end = csv.data() + csv.size();
  for (auto _ : state) {
    double sum = 0;
    for (const char* p = std::strchr(csv.data(), '\n') + 1; p < end;) {
      p = std::strchr(p, ',') + 1;  // after the timestamp
      for (int i = 0; i < 5; ++i) {
        double value = 0;
        p = std::from_chars(p, end, value).ptr + 1;
        sum += value;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv.size()));
}
BENCHMARK(BM_FromCharsOfTheHighPrecisionNumbers)->Unit(benchmark::kMillisecond);

// A datasets root under the temporary folder holding `count` stored copies of the ~20 MiB file
// under distinct sources.
class StoredRoot {
 public:
  explicit StoredRoot(int count) : path_(fs::temp_directory_path() / ("velmar-bench-" + support::uuid_v4())) {
    for (int i = 0; i < count; ++i) {
      auto stored = store_dataset(path_, high_precision_csv(), "bench.csv",
                                  minute_spec(TimestampFormat::rfc3339, "benchmark " + std::to_string(i)));
      if (!stored) throw std::runtime_error(stored.error().display());
      if (first_id_.empty()) first_id_ = stored->manifest.id;
    }
  }
  ~StoredRoot() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  const std::string& first_id() const { return first_id_; }

 private:
  fs::path path_;
  std::string first_id_;
};

void BM_OpenDataset(benchmark::State& state) {
  const StoredRoot root(1);
  for (auto _ : state) {
    auto dataset = open_dataset(root.path(), root.first_id());
    if (!dataset) state.SkipWithError(dataset.error().display().c_str());
    benchmark::DoNotOptimize(dataset);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * high_precision_csv().size()));
}
BENCHMARK(BM_OpenDataset)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListStoredDatasets(benchmark::State& state) {
  const StoredRoot root(20);
  for (auto _ : state) {
    auto manifests = list_stored_datasets(root.path());
    if (!manifests || manifests->size() != 20) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(manifests);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 20 * high_precision_csv().size()));
}
BENCHMARK(BM_ListStoredDatasets)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmar::datasets
