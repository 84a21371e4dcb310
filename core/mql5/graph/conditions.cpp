#include "mql5/graph/conditions.hpp"

namespace velmar::mql5 {

// Comparisons have no nodes yet, so no condition can be followed.
SeriesOutcome build_condition(GraphBuilder&, const SymbolicCond&) {
  return refused_series("A condition VELMAR cannot follow", "Part of it cannot be built from candles.");
}

}  // namespace velmar::mql5
