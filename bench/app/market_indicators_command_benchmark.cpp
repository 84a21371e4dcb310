// market_indicators through the dispatcher, as the page calls it: eight indicator requests over
// 10,000 candles sent as JSON arguments, from the call to its answer text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/application.hpp"

namespace velmar::app {
namespace {

constexpr std::size_t kCandles = 10'000;

std::string indicator_args() {
  nlohmann::json open_times = nlohmann::json::array();
  nlohmann::json closes = nlohmann::json::array();
  for (std::size_t i = 0; i < kCandles; ++i) {
    open_times.push_back(1'704'067'200'000 + static_cast<std::int64_t>(i) * 3'600'000);
    closes.push_back(40'000 + 500 * std::sin(static_cast<double>(i) / 40) + static_cast<double>(i % 17));
  }
  nlohmann::json requests = nlohmann::json::parse(
      R"([{"kind":"sma","period":20},{"kind":"ema","period":50},{"kind":"bollinger","period":20,"deviations":2},)"
      R"(["rsi",14],["macd",12,26,9],{"kind":"sma","period":200},{"kind":"ema","period":200},)"
      R"(["bollinger",50,2.5]])");
  return nlohmann::json{{"openTimes", open_times}, {"closes", closes}, {"intervalSeconds", 3600}, {"quote", "USDT"},
                        {"requests", requests}}
      .dump();
}

void BM_MarketIndicatorsCommand(benchmark::State& state) {
  // The command reads and writes no files: an application that was never set up serves it.
  Application app(AppHandle{AppPaths{"/nonexistent/data", "/nonexistent/downloads"}, {}});
  Dispatcher dispatcher(app.runtime(), app.call_env());
  std::thread main([&] { app.runtime().run_main(); });
  const std::string args = indicator_args();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::promise<Settlement> settled;
    app.runtime().post_main([&] {
      dispatcher.dispatch("market_indicators", args, [&](Settlement s) { settled.set_value(std::move(s)); });
    });
    Settlement s = settled.get_future().get();
    if (!s.ok) state.SkipWithError(s.json.c_str());
    bytes = s.json.size();
  }
  app.runtime().stop_main();
  main.join();
  state.counters["argument_bytes"] = static_cast<double>(args.size());
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MarketIndicatorsCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmar::app
