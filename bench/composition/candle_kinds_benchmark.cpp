// Candle kinds through execute_definition beside the kernels they run, over 100,000 candles, and a
// plan of one candle source read by eight OBV nodes beside eight OBV kernels. Each iteration times
// both, one after the other; the reported time is the kind's (or the plan's), and the counters give
// both times in microseconds and their ratio ("over_kernel").
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "composition/testing/candle_walk.hpp"
#include "composition/candle_kernels.hpp"
#include "composition/candle_trend_kernels.hpp"
#include "composition/graph_resolution.hpp"
#include "composition/official_definitions.hpp"
#include "composition/plan_evaluation.hpp"
#include "composition/series_kernels.hpp"

namespace velmar::composition {
namespace {

using Clock = std::chrono::steady_clock;
using Kernel = std::function<Observations(const Candles&)>;

const Registry& registry() {
  static const Registry built = build_registry().value();
  return built;
}

const Candles& candles() {
  static const Candles c = testing::candle_walk();
  return c;
}

// The seconds `f` takes, or nothing when it fails.
template <class F>
std::optional<double> seconds_of(F f) {
  const Clock::time_point start = Clock::now();
  if (!f()) return std::nullopt;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times `kernels` runs of `kernel`, then `evaluated` (which times itself), in every iteration;
// the iteration's time is the evaluation's.
template <class Evaluated>
void beside_kernel(benchmark::State& state, const Kernel& kernel, std::size_t kernels, Evaluated evaluated) {
  double kernel_seconds = 0;
  double evaluated_seconds = 0;
  for (auto _ : state) {
    kernel_seconds += *seconds_of([&] {
      // Every result is kept to the end, as a plan keeps its nodes' values.
      std::vector<Observations> results;
      for (std::size_t k = 0; k < kernels; ++k) results.push_back(kernel(candles()));
      benchmark::DoNotOptimize(results.data());
      return true;
    });
    const std::optional<double> seconds = evaluated();
    if (!seconds) {
      state.SkipWithError("evaluation failed");
      break;
    }
    evaluated_seconds += *seconds;
    state.SetIterationTime(*seconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["kernel_us"] = kernel_seconds / n * 1e6;
  state.counters["kind_us"] = evaluated_seconds / n * 1e6;
  state.counters["over_kernel"] = evaluated_seconds / kernel_seconds;
}

// The candles are checked once before the loop, as resolving a graph checks its bound values.
void kind_beside_kernel(benchmark::State& state, const char* kind, ParamValues params, Kernel kernel) {
  const NodeInputs inputs = {{"candles", NodeValue(candles())}};
  if (!execute_definition(registry(), kind, inputs, params)) {
    state.SkipWithError("evaluation failed");
    return;
  }
  beside_kernel(state, kernel, 1, [&] {
    return seconds_of([&] {
      auto result = execute_definition(registry(), kind, inputs, params);
      benchmark::DoNotOptimize(result);
      return result.has_value();
    });
  });
}

Observations stochastic_k(const Candles& c, std::size_t p, std::size_t smoothing) {
  return trailing_mean_values(map_known(stochastic_fraction_values(c, p), [](double f) { return f * 100; }),
                              smoothing);
}

void register_kinds() {
  struct Case {
    const char* name;
    const char* kind;
    ParamValues params;
    Kernel kernel;
  };
  const std::vector<Case> cases = {
      {"true_range", "official.true_range@1", {}, [](const Candles& c) { return true_range_values(c, true); }},
      {"atr", "official.atr@1", {{"period", 14}}, [](const Candles& c) { return atr_values(c, 14); }},
      {"obv", "official.obv@1", {}, obv_values},
      {"ad_line", "official.ad_line@1", {}, ad_line_values},
      {"parabolic_sar",
       "official.parabolic_sar@1",
       {{"start", 0.02}, {"increment", 0.02}, {"maximum", 0.2}},
       [](const Candles& c) { return parabolic_sar_values(c, 0.02, 0.02, 0.2); }},
      {"donchian_upper", "official.donchian_upper@1", {{"period", 20}},
       [](const Candles& c) { return window_max_values(c.high, 20); }},
      {"donchian_middle", "official.donchian_middle@1", {{"period", 20}},
       [](const Candles& c) { return channel_midpoint_values(c, 20); }},
      {"stochastic_k", "official.stochastic_k@1", {{"period", 14}, {"k_smoothing", 3}},
       [](const Candles& c) { return stochastic_k(c, 14, 3); }},
      {"mfi", "official.mfi@1", {{"period", 14}}, [](const Candles& c) { return mfi_values(c, 14); }},
  };
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark((std::string("BM_KindBesideKernel/") + c.name).c_str(), kind_beside_kernel, c.kind,
                                 c.params, c.kernel)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
}

NodeInstance node(std::string id, std::string kind, std::map<std::string, std::string, std::less<>> inputs) {
  return NodeInstance{std::move(id), std::move(kind), std::move(inputs), {}};
}

// One candle source read by eight OBV nodes: about eight kernels, with the candles checked once
// when the graph is resolved.
void BM_EightObvNodesBesideEightKernels(benchmark::State& state) {
  std::vector<NodeInstance> graph = {node("candles", "official.candles@1", {})};
  for (int k = 0; k < 8; ++k) graph.push_back(node("obv" + std::to_string(k), "official.obv@1", {{"candles", "candles"}}));
  auto plan = resolve_graph(registry(), graph, true, {{"candles", NodeValue(candles())}});
  if (!plan) {
    state.SkipWithError(plan.error().display().c_str());
    return;
  }
  beside_kernel(state, obv_values, 8, [&] {
    ExecutionPlan copy = *plan;
    return seconds_of([&] {
      auto values = evaluate_plan(std::move(copy));
      benchmark::DoNotOptimize(values);
      return values.has_value();
    });
  });
}
BENCHMARK(BM_EightObvNodesBesideEightKernels)->UseManualTime()->Unit(benchmark::kMicrosecond);

const bool registered = (register_kinds(), true);

}  // namespace
}  // namespace velmar::composition
