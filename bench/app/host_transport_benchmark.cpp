// The loopback host's part of a page call, both ways: a backtest answering its report of about
// 10 MB (strategy_backtest_csv) and a 5.7 MB CSV imported (dataset_import), each through the host
// from the request's first byte sent to the answer's last byte read, beside the same call made on
// the main thread without the host. The difference is the host's: reading the body, handing it to
// the main thread, and writing the answer out.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <future>
#include <string>

#include "bench/app/loopback_app.hpp"
#include "datasets/dataset_store.hpp"
#include "runs/testing/backtest_fixture.hpp"

namespace velmar::app {
namespace {

// The application behind a loopback host on a temporary data folder with a dataset stored.
class Bench {
 public:
  Bench() {
    auto stored = datasets::store_dataset(app_.data_folder() / "datasets", runs::testing::benchmark_csv(),
                                          "minutes.csv", runs::testing::benchmark_spec());
    backtest_args_ = nlohmann::json{{"graph", nlohmann::json::parse(runs::testing::benchmark_strategy().serialize())},
                                    {"datasetId", stored.value().manifest.id},
                                    {"settings", {{"initialCapital", 10000}, {"feePct", 0.1}, {"slippagePct", 0.05}}},
                                    {"strategyId", "bench"}}
                         .dump();
  }

  [[nodiscard]] const std::string& backtest_args() const { return backtest_args_; }

  [[nodiscard]] const LoopbackApp& app() const { return app_; }

  // The same call as the host makes it, on the main thread, with the settlement awaited.
  Settlement on_main(std::string_view name, std::string body) {
    auto settled = std::make_shared<std::promise<Settlement>>();
    auto answer = settled->get_future();
    app_.app().runtime().post_main([&, settled] {
      app_.app().calls().call(name, std::move(body), Origin::local,
                              [settled](Settlement s) { settled->set_value(std::move(s)); });
    });
    return answer.get();
  }

 private:
  LoopbackApp app_{"velmar-host-transport-bench-"};
  std::string backtest_args_;
};

Bench& bench() {
  static Bench b;
  return b;
}

// The import's arguments: the same CSV every time, so that each call finds it stored.
const std::string& import_args() {
  static const std::string args = nlohmann::json{
      {"csv", runs::testing::benchmark_csv()}, {"fileName", "minutes.csv"}, {"spec", kBenchImportSpec}}.dump();
  return args;
}

// Each call through the host, from the request's first byte sent to the answer's last byte read.
void through_host(benchmark::State& state, std::string_view name, const std::string& args) {
  const std::string request = bench().app().request(name, args);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const Received r = bench().app().through_host(request);
    if (r.status != 200) state.SkipWithError("the call was refused");
    bytes = r.body_bytes;
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["call_bytes"] = static_cast<double>(args.size());
}

// Each call on the main thread without the host, its arguments copied beforehand.
void on_main(benchmark::State& state, std::string_view name, const std::string& args) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = args;
    state.ResumeTiming();
    const Settlement s = bench().on_main(name, std::move(copy));
    if (!s.ok) state.SkipWithError(s.json.c_str());
    bytes = s.json.size();
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["call_bytes"] = static_cast<double>(args.size());
}

// The page's Run backtest: a new report of about 10 MB stored and answered, a try journaled.
void BM_BacktestThroughHost(benchmark::State& state) {
  through_host(state, "strategy_backtest_csv", bench().backtest_args());
}
void BM_BacktestOnMain(benchmark::State& state) { on_main(state, "strategy_backtest_csv", bench().backtest_args()); }
// 5.7 MB of CSV imported, found stored with equal bytes after the first call.
void BM_ImportStoredThroughHost(benchmark::State& state) { through_host(state, "dataset_import", import_args()); }
void BM_ImportStoredOnMain(benchmark::State& state) { on_main(state, "dataset_import", import_args()); }

BENCHMARK(BM_BacktestThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_BacktestOnMain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ImportStoredThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportStoredOnMain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmar::app
