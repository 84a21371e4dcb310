// The ablation of a graph with six conditions under one AND tree and five risk rules over 100,000
// hourly candles: one compilation per condition, one simulation per part.
#include <benchmark/benchmark.h>

#include "datasets/csv_import.hpp"
#include "runs/graph_ablation.hpp"
#include "runs/testing/backtest_fixture.hpp"

namespace velmar::runs {
namespace {

using support::Json;

// AND(AND(AND(c0, c1), AND(c2, c3)), AND(c4, c5)) over RSI, SMA and price conditions.
strategy::GraphDocument six_conditions() {
  testing::GraphBuilder g;
  // Five keys, one per risk rule. With the six conditions they make the 11 components the
  // benchmark expects, so adding or dropping a rule here means changing that number too.
  const Json entry{{"stop_loss_pct", 3},   {"trailing_stop_pct", 5}, {"take_profit_pct", 8},
                   {"time_exit_bars", 48}, {"max_entries_per_day", 2}};
  // Edges name their nodes by id and end in a named input. An AND node takes a left and a right
  // signal, so joining six conditions needs five of them: and01, and23, and03, and45 and all. c0
  // and c1 read the same RSI and together ask for a value between 5 and 45; c2 compares the price
  // on its left with the SMA on its right.
  g.node("price", "official.price_series@1")
      .node("rsi", "official.rsi@1", {{"period", 14}})
      .node("sma", "official.sma@1", {{"period", 50}})
      .node("c0", "official.compare_level@1", {{"operator", "lt"}, {"level", 45}})
      .node("c1", "official.compare_level@1", {{"operator", "gt"}, {"level", 5}})
      .node("c2", "official.compare@1", {{"operator", "gt"}})
      .node("c3", "official.rising@1", {{"period", 2}})
      .node("c4", "official.falling@1", {{"period", 8}})
      .node("c5", "official.compare_level@1", {{"operator", "gt"}, {"level", 1}})
      .node("and01", "official.and@1")
      .node("and23", "official.and@1")
      .node("and03", "official.and@1")
      .node("and45", "official.and@1")
      .node("all", "official.and@1")
      .node("entry", "strategy.long_entry@1", entry)
      .edge("price", "rsi", "series")
      .edge("price", "sma", "series")
      .edge("rsi", "c0", "series")
      .edge("rsi", "c1", "series")
      .edge("price", "c2", "left")
      .edge("sma", "c2", "right")
      .edge("rsi", "c3", "series")
      .edge("sma", "c4", "series")
      .edge("price", "c5", "series")
      .edge("c0", "and01", "left")
      .edge("c1", "and01", "right")
      .edge("c2", "and23", "left")
      .edge("c3", "and23", "right")
      .edge("and01", "and03", "left")
      .edge("and23", "and03", "right")
      .edge("c4", "and45", "left")
      .edge("c5", "and45", "right")
      .edge("and03", "all", "left")
      .edge("and45", "all", "right")
      .edge("all", "entry", "signal");
  return g.graph();
}

void BM_AblationSixConditionsFiveRules(benchmark::State& state) {
  // The 3600 seconds here must agree with the candle spacing asked of swinging_csv below.
  const datasets::ImportSpec spec{"BTCUSDT", "Example Exchange", "BTC", "USDT", 3600,
                                  datasets::TimestampFormat::unix_millis, "benchmark"};
  const datasets::Dataset dataset = datasets::import_csv(testing::swinging_csv(100'000, 3600), "swing.csv", spec).value();
  const strategy::GraphDocument graph = six_conditions();
  // The fourth value is the out-of-sample percentage; 0 keeps the whole series in one part.
  const strategy::BacktestSettings settings{10'000, 0.1, 0.05, 0, std::nullopt, std::nullopt};
  for (auto _ : state) {
    auto report = ablation_run(graph, dataset, settings, nullptr, nullptr);
    // The failed result is tested first, because the report may be read only when there is one.
    // The count of 11, six conditions plus five rules, catches a run that succeeds but leaves
    // components out, which would otherwise look like a faster ablation.
    if (!report || (*report)["ablation"]["components"].size() != 11) state.SkipWithError("the ablation did not run");
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_AblationSixConditionsFiveRules)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::runs
