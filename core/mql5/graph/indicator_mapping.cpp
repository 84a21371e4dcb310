#include "mql5/graph/indicator_mapping.hpp"

#include "mql5/graph/setting_readers.hpp"

namespace velmar::mql5 {

// The table of functions and their nodes is still empty, so every function is one without a node.
SeriesOutcome build_indicator(GraphBuilder&, const IndicatorCall& call, std::int64_t) {
  return std::unexpected(no_node_refusal(call.name));
}

}  // namespace velmar::mql5
