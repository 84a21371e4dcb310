#pragma once
// Builders over the official node kinds for tests, makers of the series the graph steps read,
// and short readers of what a builder made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "composition/official_definitions.hpp"
#include "mql5/graph/graph_builder.hpp"
#include "mql5/value/testing/value_fixture.hpp"

namespace velmar::mql5::testing {

// The official registry, built once for the test process.
inline const composition::Registry& official_registry() {
  static const composition::Registry registry = *composition::build_registry();
  return registry;
}
inline GraphBuilder builder_on(TimeframeArg timeframe = TimeframeArg::chart()) {
  return GraphBuilder(official_registry(), std::move(timeframe));
}

// A calculation kept as written, without folding.
inline V calc(CalcOp op, const V& left, const V& right) { return V::Calc(op, left, right); }
inline V price_on(TimeframeArg timeframe, PriceField field, std::int64_t shift = 1) {
  return S(S::Price{std::move(timeframe), SymbolArg::chart(), shift, field});
}
inline IndicatorCall indicator_call(std::string_view name, TimeframeArg timeframe = TimeframeArg::chart()) {
  return IndicatorCall{
      std::string(name), {num(14), V::named_constant("PRICE_CLOSE")}, std::move(timeframe), SymbolArg::chart(), 0, 0};
}
inline V indicator_line(std::string_view name, std::int64_t shift = 1, TimeframeArg timeframe = TimeframeArg::chart()) {
  return S(S::IndicatorBuffer{Shared(indicator_call(name, std::move(timeframe))), 0, shift});
}
inline V time_part(TimePartKind part, std::int64_t shift = 1, bool utc = false) {
  return S(S::TimePart{shift, part, utc});
}
inline const SymbolicSeries& series_in(const V& value) { return *value.as<SymbolicSeries>(); }

inline const strategy::GraphNode& node_of(const GraphBuilder& builder, std::string_view id) {
  const auto& nodes = builder.nodes();
  const auto found = std::ranges::find(nodes, id, &strategy::GraphNode::id);
  EXPECT_NE(found, nodes.end()) << "no node " << id;
  return found != nodes.end() ? *found : nodes.front();
}
// The kinds of the nodes, in creation order.
inline std::vector<std::string> kinds_of(const GraphBuilder& builder) {
  std::vector<std::string> kinds;
  for (const strategy::GraphNode& n : builder.nodes()) kinds.push_back(n.kind);
  return kinds;
}
// "source -> target.port" for each edge, in creation order.
inline std::vector<std::string> wires_of(const GraphBuilder& builder) {
  std::vector<std::string> wires;
  for (const strategy::GraphEdge& e : builder.edges())
    wires.push_back(e.source + " -> " + e.target + "." + e.target_port);
  return wires;
}

}  // namespace velmar::mql5::testing
