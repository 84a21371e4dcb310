#pragma once
// Branch-free scans over whole arrays, for checks that almost always pass.
#include <cstddef>

namespace velmar::simulation::internal {

// The first index below `count` at which `valid` fails, or `count`. Blocks of a fixed length are
// tested without branches, so that the compiler can vectorise them; only a failing block is then
// searched element by element.
template <class Valid>
std::size_t first_invalid(std::size_t count, Valid valid) {
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    bool block_valid = true;
    for (std::size_t k = i; k < i + kBlock; ++k) block_valid &= valid(k);
    if (!block_valid) break;
  }
  for (; i < count; ++i) {
    if (!valid(i)) return i;
  }
  return count;
}

}  // namespace velmar::simulation::internal
