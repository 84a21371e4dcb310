#pragma once
// Sample data of the right type for a graph's Price Series and Candles nodes, so that connection
// checks can infer units, markets and intervals without a dataset. Never computed with.
//   SourceBindings bound = sample_bindings(steps);   // Candles on "1h": 72 constant candles
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "composition/node_value.hpp"
#include "strategy/graph_step.hpp"
#include "strategy/source_binding.hpp"

namespace velmar::editor {

// Price Series: the daily sample closes of the step's instrument. Candles: constant candles of that
// instrument on the step's timeframe ("run" and unreadable ones: one minute), three days' worth and
// at least three. None for other kinds and for instruments without sample data.
[[nodiscard]] std::optional<std::pair<std::string, composition::NodeValue>> sample_series_for_node(
    const strategy::GraphStep& step);

// The sample values of every source step, by node id.
[[nodiscard]] strategy::SourceBindings sample_bindings(const std::vector<strategy::GraphStep>& steps);

}  // namespace velmar::editor
