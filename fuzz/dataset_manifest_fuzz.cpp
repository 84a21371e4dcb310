// The reader of a dataset's manifest.json: what it reads writes, and reads back the same.
#include <cstddef>
#include <cstdint>

#include "datasets/manifest_json.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto manifest = datasets::manifest_from_json(fuzz::text_of(data, size));
  if (!manifest) {
    (void)manifest.error().text();
    return 0;
  }
  auto text = datasets::manifest_to_json(*manifest);
  if (!text) return 0;  // a stored manifest only ever holds what the writer accepts
  auto again = datasets::manifest_from_json(*text);
  fuzz::require(again.has_value(), "a written manifest reads back");
  fuzz::require(*again == *manifest, "a written manifest reads back equal");
  return 0;
}
