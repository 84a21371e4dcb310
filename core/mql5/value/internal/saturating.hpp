#pragma once
// Sums and conversions that stop at the limits of their type instead of wrapping: node counts of
// shared values, candle shifts and whole numbers given by the code.
#include <cstdint>
#include <limits>

namespace velmar::mql5::internal {

[[nodiscard]] inline std::uint64_t add_sizes(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// Toward zero; NaN gives 0 and what lies outside the range its nearer end.
[[nodiscard]] inline std::int64_t to_whole(double x) {
  if (x != x) return 0;
  if (x > 9.223372036854775e18) return std::numeric_limits<std::int64_t>::max();
  if (x < -9.223372036854775808e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

[[nodiscard]] inline std::int64_t add_shift(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace velmar::mql5::internal
