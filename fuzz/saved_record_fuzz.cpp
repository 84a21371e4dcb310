// saved.json, the record beside the stored snapshot: a record read writes and reads back equal.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "public_data/saved_record.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto saved = public_data::read_saved(fuzz::text_of(data, size));
  if (!saved) return 0;
  auto text = public_data::saved_json(*saved);
  fuzz::require(text.has_value(), "a record read writes");
  auto again = public_data::read_saved(*text);
  fuzz::require(again && *again == *saved, "a record read writes and reads back equal");
  return 0;
}
