/*
 * Converts a range of observations to JSON numbers, keeping unknown ones as null.
 */
#include "runs/observations_value.hpp"

#include <algorithm>

namespace velmar::runs {

support::Json observations_value(const composition::Observations& values, std::size_t begin, std::size_t end) {
  end = std::min(end, values.size());
  support::Json out = support::Json::array();
  auto& array = out.get_ref<support::Json::array_t&>();
  // A begin past the capped end gives an empty array; unchecked, the subtraction would wrap.
  array.reserve(end > begin ? end - begin : 0);
  for (std::size_t i = begin; i < end; ++i) {
    array.push_back(values.is_known(i) ? support::Json(values.values()[i]) : support::Json(nullptr));
  }
  return out;
}

}  // namespace velmar::runs
