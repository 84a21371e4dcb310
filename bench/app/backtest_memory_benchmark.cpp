// Peak memory of strategy_backtest_csv, the whole command with a strategyId, over a stored dataset of
// 100,000 one-minute candles, for a strategy of many RSI nodes beside the same strategy of one, each
// run in a child process of its own. The child stores the dataset and starts the application, returns
// the heap's free pages to the system, resets its peak resident set (writing 5 to
// /proc/self/clear_refs), makes the call and reads its peak (VmHWM of /proc/self/status). The counters
// give the peak ("peak_mib"), its growth over what the child held before the call ("growth_mib"), the
// same for the one-RSI strategy and the ratio of the peaks ("over_one_node"); the time is the call's.
//
// Shapes: each RSI of the closes compared with a level, the conditions joined by AND into the entry
// ("strategy"), and each RSI reading the one before, the last compared with a level ("chain").
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "app/application.hpp"
#include "bench/peak_memory.hpp"
#include "datasets/dataset_store.hpp"
#include "runs/testing/backtest_fixture.hpp"
#include "support/random.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using runs::testing::GraphBuilder;

enum class Shape { strategy, chain };

// The strategy of `rsis` RSI nodes, with a stop and a target.
GraphBuilder graph_of(Shape shape, int rsis) {
  GraphBuilder g;
  g.node("price", "official.price_series@1")
      .node("entry", "strategy.long_entry@1", {{"stop_loss_pct", 1.5}, {"take_profit_pct", 3}});
  std::string last = "price";
  std::string joined;
  for (int k = 1; k <= rsis; ++k) {
    const std::string n = std::to_string(k);
    g.node("rsi" + n, "official.rsi@1", {{"period", shape == Shape::chain ? 14 : 2 + k % 50}})
        .edge(shape == Shape::chain ? last : "price", "rsi" + n, "series");
    last = "rsi" + n;
    if (shape == Shape::chain && k < rsis) continue;
    g.node("below" + n, "official.compare_level@1", {{"operator", "lt"}, {"level", 30}})
        .edge(last, "below" + n, "series");
    if (joined.empty()) {
      joined = "below" + n;
      continue;
    }
    g.node("and" + n, "official.and@1").edge(joined, "and" + n, "left").edge("below" + n, "and" + n, "right");
    joined = "and" + n;
  }
  g.edge(joined, "entry", "signal");
  return g;
}

// The child's part: the application and its stored dataset, then the call measured alone.
void run_call(const std::string& graph_json, bench::PeakMeasure& m) {
  const fs::path dir = fs::temp_directory_path() / ("velmar-backtest-memory-" + support::uuid_v4());
  {
    Application app(AppHandle{AppPaths{dir / "data", dir / "downloads"}, {}});
    Dispatcher dispatcher(app.runtime(), app.call_env());
    app.setup();
    std::thread main([&] { app.runtime().run_main(); });
    const auto dataset = datasets::store_dataset(dir / "data" / "datasets", runs::testing::benchmark_csv(),
                                                 "minutes.csv", runs::testing::benchmark_spec());
    if (dataset) {
      const std::string args =
          R"({"graph":)" + graph_json + R"(,"datasetId":")" + dataset->manifest.id +
          R"(","strategyId":"bench","settings":{"initialCapital":10000,"feePct":0.1,"slippagePct":0.05}})";
      bench::reset_peak(m);
      const auto start = std::chrono::steady_clock::now();
      std::promise<bool> settled;
      app.runtime().post_main([&] {
        dispatcher.dispatch("strategy_backtest_csv", args, [&](Settlement s) { settled.set_value(s.ok); });
      });
      m.ok = settled.get_future().get();
      m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      bench::read_peak(m);
    }
    app.runtime().stop_main();
    main.join();
  }
  fs::remove_all(dir);
}

bench::PeakMeasure measure(const std::string& graph_json) {
  return bench::measure_in_child([&](bench::PeakMeasure& m) { run_call(graph_json, m); });
}

void BM_BacktestCommandPeakMemory(benchmark::State& state, Shape shape) {
  const int rsis = static_cast<int>(state.range(0));
  const GraphBuilder many_graph = graph_of(shape, rsis);
  const std::string many_json = many_graph.graph().serialize();
  const std::string one_json = graph_of(shape, 1).graph().serialize();
  bench::PeakMeasure many;
  bench::PeakMeasure one;
  for (auto _ : state) {
    many = measure(many_json);
    one = measure(one_json);
    if (!many.ok || !one.ok) return state.SkipWithError("strategy_backtest_csv refused");
    state.SetIterationTime(many.seconds);
  }
  constexpr double kMib = 1024;
  state.counters["nodes"] = static_cast<double>(many_graph.graph().nodes.size());
  state.counters["peak_mib"] = many.peak_kib / kMib;
  state.counters["growth_mib"] = (many.peak_kib - many.start_kib) / kMib;
  state.counters["one_node_peak_mib"] = one.peak_kib / kMib;
  state.counters["one_node_growth_mib"] = (one.peak_kib - one.start_kib) / kMib;
  state.counters["over_one_node"] = many.peak_kib / one.peak_kib;
}

BENCHMARK_CAPTURE(BM_BacktestCommandPeakMemory, strategy, Shape::strategy)
    ->Arg(64)
    ->Arg(167)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BacktestCommandPeakMemory, chain, Shape::chain)
    ->Arg(64)
    ->Arg(500)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::app
