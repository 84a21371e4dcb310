// The time field of a signals file; digits alone read back as the same milliseconds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "runs/signals_time.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto time = runs::parse_signals_time(fuzz::text_of(data, size));
  if (time && *time >= 0) {
    fuzz::require(runs::parse_signals_time(std::to_string(*time)) == time, "milliseconds read back");
  }
  return 0;
}
