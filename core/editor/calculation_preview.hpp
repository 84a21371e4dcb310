#pragma once
// What one node of a saved graph computes on the daily sample data, for the editor's inspector.
//   VELMAR_TRY(composition::Series series, calculate_node_preview(graph, "rsi"));
//   support::Json answer = series_to_value(series);   // {"alignment", "unit", "values", "warmup"}
#include <string_view>

#include "composition/series.hpp"
#include "strategy/graph_document.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::editor {

// The node and everything upstream of it, resolved strictly and evaluated on sample data.
[[nodiscard]] support::Result<composition::Series> calculate_node_preview(const strategy::GraphDocument& graph,
                                                                          std::string_view node_id);

// {"unit", "alignment": {"market", "timestamps"}, "values" (null where unknown), "warmup"}.
[[nodiscard]] support::Json series_to_value(const composition::Series& series);

}  // namespace velmar::editor
