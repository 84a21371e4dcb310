// Peak memory of plans of many RSI nodes over the closes of 100,000 candles, beside the same plan of one
// RSI node, each run in a child process of its own. The child returns the heap's free pages to the
// system, resets its peak resident set (writing 5 to /proc/self/clear_refs), builds the registry,
// the closes and the plan, evaluates it and reads its peak (VmHWM of /proc/self/status). The
// counters give the peak resident set ("peak_mib"), its growth over what the child held before
// ("growth_mib"), the same two for the one-node plan, and the ratios of both ("over_one_node",
// "growth_over_one_node"); the reported time is the evaluation's.
//
// Shapes: a chain (each RSI reads the one before) and a strategy (each RSI of the closes compared
// with a level, the conditions joined by AND into one entry), whose ids take each RSI, its
// condition and its AND one after the other; and the same strategy with the ids of all RSIs first,
// which the plan evaluates layer by layer, so that all RSIs are read only after the last one.
// "all" evaluates keeping every value, as evaluate_plan without kept ids does.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/peak_memory.hpp"
#include "composition/official_definitions.hpp"
#include "composition/plan_evaluation.hpp"
#include "composition/testing/candle_walk.hpp"

namespace velmar::composition {
namespace {

enum class Shape { chain, strategy, layered };
enum class Keep { entry, all };

NodeInstance node(std::string id, std::string kind, std::map<std::string, std::string, std::less<>> inputs,
                  ParamValues params) {
  return NodeInstance{std::move(id), std::move(kind), std::move(inputs), std::move(params)};
}

std::string numbered(std::size_t k) {
  std::array<char, 8> digits{};
  std::snprintf(digits.data(), digits.size(), "%05zu", k);
  return digits.data();
}

// The graph of `rsis` RSI nodes and the id of its last value.
std::pair<std::vector<NodeInstance>, std::string> graph_of(Shape shape, std::size_t rsis) {
  std::vector<NodeInstance> graph = {node("close", "official.price_series@1", {}, {})};
  std::string last = "close";
  for (std::size_t k = 1; k <= rsis; ++k) {
    const std::string n = numbered(k);
    if (shape == Shape::chain) {
      graph.push_back(node("rsi" + n, "official.rsi@1", {{"series", last}}, {{"period", 14}}));
      last = "rsi" + n;
      continue;
    }
    const std::string rsi = shape == Shape::layered ? "a" + n + "_rsi" : "n" + n + "_rsi";
    const std::string condition = "n" + n + "_condition";
    graph.push_back(node(rsi, "official.rsi@1", {{"series", "close"}}, {{"period", 2 + k % 50}}));
    graph.push_back(node(condition, "official.compare_level@1", {{"series", rsi}}, {{"level", 30}, {"operator", "lt"}}));
    if (k == 1) {
      last = condition;
      continue;
    }
    graph.push_back(node("n" + n + "_and", "official.and@1", {{"left", last}, {"right", condition}}, {}));
    last = "n" + n + "_and";
  }
  return {std::move(graph), last};
}

// The child's part: everything the run holds, its candles included, is built after the reset.
void evaluate_in_child(Shape shape, std::size_t rsis, Keep keep, bench::PeakMeasure& m) {
  bench::reset_peak(m);
  const Registry registry = build_registry().value();
  const Candles candles = testing::candle_walk();
  auto [graph, last] = graph_of(shape, rsis);
  auto plan = resolve_graph(registry, graph, true, {{"close", NodeValue(candles.closes())}});
  if (!plan) return;
  const auto start = std::chrono::steady_clock::now();
  auto values = keep == Keep::all ? evaluate_plan(std::move(*plan)) : evaluate_plan(std::move(*plan), {last});
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.ok = values.has_value() && values->contains(last);
  bench::read_peak(m);
}

bench::PeakMeasure measure(Shape shape, std::size_t rsis, Keep keep) {
  return bench::measure_in_child([&](bench::PeakMeasure& m) { evaluate_in_child(shape, rsis, keep, m); });
}

void BM_PlanPeakMemory(benchmark::State& state, Shape shape, Keep keep) {
  const auto rsis = static_cast<std::size_t>(state.range(0));
  bench::PeakMeasure many;
  bench::PeakMeasure one;
  for (auto _ : state) {
    many = measure(shape, rsis, keep);
    one = measure(shape, 1, keep);
    if (!many.ok || !one.ok) {
      state.SkipWithError("evaluation failed");
      return;
    }
    state.SetIterationTime(many.seconds);
  }
  constexpr double kMib = 1024;
  state.counters["nodes"] = static_cast<double>(graph_of(shape, rsis).first.size());
  state.counters["peak_mib"] = many.peak_kib / kMib;
  state.counters["growth_mib"] = (many.peak_kib - many.start_kib) / kMib;
  state.counters["one_node_peak_mib"] = one.peak_kib / kMib;
  state.counters["one_node_growth_mib"] = (one.peak_kib - one.start_kib) / kMib;
  state.counters["over_one_node"] = many.peak_kib / one.peak_kib;
  state.counters["growth_over_one_node"] = (many.peak_kib - many.start_kib) / (one.peak_kib - one.start_kib);
}

void register_cases() {
  struct Case {
    const char* name;
    Shape shape;
    Keep keep;
    std::vector<std::int64_t> rsis;
  };
  const std::vector<Case> cases = {
      {"chain", Shape::chain, Keep::entry, {64, 500}},
      {"strategy", Shape::strategy, Keep::entry, {64, 167}},
      {"layered", Shape::layered, Keep::entry, {64, 167}},
      {"chain_all", Shape::chain, Keep::all, {64, 500}},
      {"strategy_all", Shape::strategy, Keep::all, {64, 167}},
  };
  for (const Case& c : cases) {
    auto* b = benchmark::RegisterBenchmark((std::string("BM_PlanPeakMemory/") + c.name).c_str(), BM_PlanPeakMemory,
                                           c.shape, c.keep);
    for (std::int64_t n : c.rsis) b->Arg(n);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
}

const bool kRegistered = (register_cases(), true);

}  // namespace
}  // namespace velmar::composition
