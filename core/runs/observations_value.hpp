#pragma once
// Observations as a report writes them: a JSON array of numbers, null where a value is unknown.
//   report["values"] = observations_value(series.values);             // every observation
//   row["values"] = observations_value(series.values, first, last + 1);  // a window of them
#include <cstddef>
#include <limits>

#include "composition/observations.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// The observations at positions [begin, end), end capped at the size.
[[nodiscard]] support::Json observations_value(const composition::Observations& values, std::size_t begin = 0,
                                               std::size_t end = std::numeric_limits<std::size_t>::max());

}  // namespace velmar::runs
