// validate_connection on a graph at the size limit: 2,000 nodes and, with the new edge, 8,000 edges.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/connection_check.hpp"

namespace velmar::editor {
namespace {

strategy::GraphNode node(std::string id, std::string kind, support::Json params = support::Json::object()) {
  return strategy::GraphNode{std::move(id), std::move(kind), 0, 0, std::move(params)};
}

void connect(strategy::GraphDocument& graph, std::string from, std::string to, std::string port) {
  graph.edges.push_back({"e" + std::to_string(graph.edges.size()), std::move(from), "value", std::move(to),
                         std::move(port)});
}

// One Price Series feeding 999 EMAs (the first one still unconnected), 500 comparisons of
// neighbouring EMAs, and 500 prototype nodes wired densely among themselves to fill the edge count.
strategy::GraphDocument limit_graph() {
  strategy::GraphDocument graph;
  graph.nodes.push_back(node("p", "official.price_series@1"));
  for (int i = 0; i < 999; ++i) {
    graph.nodes.push_back(node("ema" + std::to_string(i), "official.ema@1", {{"period", 2 + i % 50}}));
    if (i > 0) connect(graph, "p", "ema" + std::to_string(i), "series");
  }
  for (int i = 0; i < 500; ++i) {
    const std::string id = "cmp" + std::to_string(i);
    graph.nodes.push_back(node(id, "official.compare@1", {{"operator", "gt"}}));
    connect(graph, "ema" + std::to_string(i), id, "left");
    connect(graph, "ema" + std::to_string(i + 1), id, "right");
  }
  for (int i = 0; i < 500; ++i) graph.nodes.push_back(node("proto" + std::to_string(i), "prototype.basic@1"));
  for (int i = 0; graph.edges.size() < 7'999; ++i)
    connect(graph, "proto" + std::to_string(i % 500), "proto" + std::to_string((i * 7 + 1) % 500), "input");
  return graph;
}

void BM_ValidateConnectionAtTheSizeLimit(benchmark::State& state) {
  const strategy::GraphDocument graph = limit_graph();
  const strategy::GraphEdge edge{"new", "p", "value", "ema0", "series"};
  for (auto _ : state) {
    auto result = editor::validate_connection(graph, edge);
    if (!result) state.SkipWithError(result.error().display().c_str());
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ValidateConnectionAtTheSizeLimit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::editor
