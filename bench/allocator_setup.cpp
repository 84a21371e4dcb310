// Benchmarks run with the allocator settings of the application's main.
#include "support/allocator.hpp"

namespace {

const bool kTuned = [] {
  velmar::support::tune_allocator();
  return true;
}();

}  // namespace
