// strategy_backtest_csv through the dispatcher on a stored dataset of 100,000 one-minute candles:
// the RSI and SMA strategy with a stop, a target and a trailing stop, from the call to its answer
// (dataset opened, backtest, report written and stored, try journaled), beside its parts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <future>
#include <thread>

#include "app/application.hpp"
#include "datasets/dataset_cache.hpp"
#include "datasets/dataset_store.hpp"
#include "runs/backtest_report.hpp"
#include "runs/testing/backtest_fixture.hpp"
#include "support/random.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;

constexpr int kCandles = 100'000;

const strategy::GraphDocument& strategy() {
  static const strategy::GraphDocument graph =
      runs::testing::rsi_sma_strategy({{"stop_loss_pct", 1.5}, {"take_profit_pct", 3}, {"trailing_stop_pct", 1}}).graph();
  return graph;
}

// Outside services at a loopback port that refuses at once: a run asks for World data and goes
// without it, as one does offline, and nothing leaves the machine.
const ServiceEndpoints kNoServices{"http://127.0.0.1:1", "http://127.0.0.1:1", "http://127.0.0.1:1", "http://127.0.0.1:1"};

// An application on a temporary data folder with the dataset stored, its main thread running.
class Bench {
 public:
  Bench()
      : dir_(fs::temp_directory_path() / ("velmar-run-commands-bench-" + support::uuid_v4())),
        app_(AppHandle{AppPaths{dir_ / "data", dir_ / "downloads"}, kNoServices}),
        dispatcher_(app_.runtime(), app_.call_env()) {
    app_.setup();
    main_ = std::thread([this] { app_.runtime().run_main(); });
    dataset_ = datasets::store_dataset(dir_ / "data" / "datasets", runs::testing::swinging_csv(kCandles, 60),
                                       "minutes.csv",
                                       {"BTCUSDT", "Example Exchange", "BTC", "USDT", 60,
                                        datasets::TimestampFormat::unix_millis, "benchmark"})
                   .value();
  }
  ~Bench() {
    app_.runtime().stop_main();
    main_.join();
    fs::remove_all(dir_);
  }

  const datasets::Dataset& dataset() const { return dataset_; }
  fs::path root() const { return dir_ / "data" / "datasets"; }

  std::string args(bool with_strategy) const {
    nlohmann::json args = {{"graph", nlohmann::json::parse(strategy().serialize())},
                           {"datasetId", dataset_.manifest.id},
                           {"settings", {{"initialCapital", 10000}, {"feePct", 0.1}, {"slippagePct", 0.05}}}};
    if (with_strategy) args["strategyId"] = "bench";
    return args.dump();
  }

  // Dispatches on the main thread and waits for the settlement.
  Settlement call(std::string_view name, const std::string& args) {
    auto settled = std::make_shared<std::promise<Settlement>>();
    auto answer = settled->get_future();
    app_.runtime().post_main([&, settled] {
      dispatcher_.dispatch(name, args, [settled](Settlement s) { settled->set_value(std::move(s)); });
    });
    return answer.get();
  }

 private:
  fs::path dir_;
  Application app_;
  Dispatcher dispatcher_;
  std::thread main_;
  datasets::Dataset dataset_;
};

Bench& bench() {
  static Bench b;
  return b;
}

void run_command(benchmark::State& state, bool with_strategy) {
  const std::string args = bench().args(with_strategy);
  std::size_t bytes = 0;
  for (auto _ : state) {
    Settlement s = bench().call("strategy_backtest_csv", args);
    if (!s.ok) state.SkipWithError(s.json.c_str());
    bytes = s.json.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The whole command with a strategy: a new report and a journal line each time.
void BM_StrategyBacktestCsv(benchmark::State& state) { run_command(state, true); }
// Without a strategy: the same report each time, found stored with equal bytes.
void BM_StrategyBacktestCsvNoStrategy(benchmark::State& state) { run_command(state, false); }

// The compute alone, as the command's body runs it.
void BM_BacktestDataset(benchmark::State& state) {
  const strategy::BacktestSettings settings{10'000, 0.1, 0.05, 0, std::nullopt, std::nullopt};
  for (auto _ : state) {
    auto report = runs::backtest_dataset(strategy(), bench().dataset(), settings, nullptr, nullptr);
    if (!report) state.SkipWithError(report.error().display().c_str());
    benchmark::DoNotOptimize(report);
  }
}

// Opening the stored dataset, which reads and checks its CSV again.
void BM_OpenDataset(benchmark::State& state) {
  for (auto _ : state) {
    auto opened = datasets::open_dataset(bench().root(), bench().dataset().manifest.id);
    if (!opened) state.SkipWithError(opened.error().display().c_str());
    benchmark::DoNotOptimize(opened);
  }
}

// Opening it again through the cache the commands use: the files read and compared, nothing checked.
void BM_OpenKeptDataset(benchmark::State& state) {
  datasets::DatasetCache cache;
  for (auto _ : state) {
    auto opened = cache.open(bench().root(), bench().dataset().manifest.id);
    if (!opened) state.SkipWithError(opened.error().display().c_str());
    benchmark::DoNotOptimize(opened);
  }
}

// The report's bytes written and hashed into a buffer kept between runs.
void BM_WriteReport(benchmark::State& state) {
  const strategy::BacktestSettings settings{10'000, 0.1, 0.05, 0, std::nullopt, std::nullopt};
  auto report = runs::backtest_dataset(strategy(), bench().dataset(), settings, nullptr, nullptr);
  if (!report) return state.SkipWithError(report.error().display().c_str());
  std::string buffer;
  runs::TextPieces pieces;
  for (auto _ : state) {
    auto written = report->write_into(buffer, "runId", pieces);
    benchmark::DoNotOptimize(written);
  }
  state.counters["bytes"] = static_cast<double>(buffer.size());
}

BENCHMARK(BM_BacktestDataset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDataset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenKeptDataset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrategyBacktestCsv)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StrategyBacktestCsvNoStrategy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::app
