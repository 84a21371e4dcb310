/*
 * Joins five tables of definitions into one list, keeping the order inside each table.
 */
#include "composition/indicator_kinds.hpp"

#include "composition/momentum_kinds.hpp"
#include "composition/moving_average_kinds.hpp"
#include "composition/volatility_kinds.hpp"
#include "composition/window_math_kinds.hpp"

namespace velmar::composition {

std::vector<Definition> indicator_definitions() {
  std::vector<Definition> out;
  out.reserve(50);
  // The order here is the order of the result, so moving a table moves all its kinds.
  for (auto table : {window_math_definitions, moving_average_definitions, momentum_definitions, volatility_definitions,
                     closing_indicator_definitions}) {
    for (Definition& d : table()) out.push_back(std::move(d));
  }
  return out;
}

}  // namespace velmar::composition
