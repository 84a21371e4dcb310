// resolve_graph on a chain of 2,000 instances over 100,000 bound candles: a candle source, its
// closes, then SMA, RSI and multiply-by-number in turn, each fed by the one before.
#include <benchmark/benchmark.h>

#include "composition/graph_resolution.hpp"
#include "composition/testing/graph_fixture.hpp"

namespace velmar::composition {
namespace {

std::vector<NodeInstance> chain(std::size_t count) {
  std::vector<NodeInstance> instances = {
      {"n0000", "official.candles@1", {}, {}},
      {"n0001", "official.candle_field@1", {{"candles", "n0000"}}, {{"field", "close"}}}};
  const char* kinds[] = {"official.sma@1", "official.rsi@1", "official.multiply_by@1"};
  for (std::size_t i = 2; i < count; ++i) {
    char id[8];
    std::snprintf(id, sizeof id, "n%04zu", i);
    NodeInstance instance{id, kinds[i % 3], {{"series", instances.back().id}}, {}};
    if (i % 3 == 2) instance.params = {{"factor", 1.5}};
    instances.push_back(std::move(instance));
  }
  return instances;
}

void BM_ResolveChain2000Over100kCandles(benchmark::State& state) {
  const Registry registry = testing::official_registry();
  const std::vector<NodeInstance> instances = chain(kMaxInstances);
  const BoundValues bound = {{"n0000", testing::flat_candles_on(testing::test_axis(100'000, 60))}};
  for (auto _ : state) {
    auto plan = resolve_graph(registry, instances, true, bound);
    if (!plan) state.SkipWithError(plan.error().display().c_str());
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_ResolveChain2000Over100kCandles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::composition
