#pragma once
// Choices between doubles made with bit masks instead of branches, for loops whose conditions
// follow the data, where a branch would be mispredicted about half the time.
#include <bit>
#include <cstdint>

namespace velmar::composition::internal {

// `value` when `keep` holds, else +0.0.
[[nodiscard]] inline double kept_or_zero(bool keep, double value) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) & (std::uint64_t{0} - keep));
}

// `a` when `first` holds, else `b`.
[[nodiscard]] inline double select(bool first, double a, double b) {
  std::uint64_t mask = std::uint64_t{0} - first;
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & mask) | (std::bit_cast<std::uint64_t>(b) & ~mask));
}

}  // namespace velmar::composition::internal
