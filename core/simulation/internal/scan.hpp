#pragma once
// Branch-free scans over whole arrays, for checks that almost always pass.
#include <cstddef>
#include <cstdint>

// On a function holding a scan: compiles it for AVX2 as well, and the loader picks the version the
// processor runs. The scans compare without arithmetic, so both versions answer alike.
#define VELMAR_SCAN_CLONES __attribute__((target_clones("avx2", "default")))

namespace velmar::simulation::internal {

// The first index below `count` at which `valid` fails, or `count`. Blocks of a fixed length are
// tested without branches (a counted loop into an integer, the form the compiler vectorises); only
// a failing block is then searched element by element. Always inlined, so that it takes the
// instruction set of the function it scans for.
template <class Valid>
[[gnu::always_inline]] inline std::size_t first_invalid(std::size_t count, Valid valid) {
  constexpr unsigned kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    std::uint64_t block_valid = 1;
    for (unsigned k = 0; k < kBlock; ++k) block_valid &= valid(i + k);
    if (!block_valid) break;
  }
  for (; i < count; ++i) {
    if (!valid(i)) return i;
  }
  return count;
}

}  // namespace velmar::simulation::internal
