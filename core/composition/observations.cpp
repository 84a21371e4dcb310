#include "composition/observations.hpp"

#include <algorithm>

namespace velmar::composition {

Observations Observations::from(std::span<const std::optional<double>> values) {
  Observations out;
  out.values_.reserve(values.size());
  out.known_.reserve(values.size());
  for (const auto& v : values) out.push_back(v);
  return out;
}

std::size_t Observations::leading_unknown() const {
  return static_cast<std::size_t>(std::ranges::find(known_, std::uint8_t{1}) - known_.begin());
}

}  // namespace velmar::composition
