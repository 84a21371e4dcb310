// The ImportSpec reader shared by manifest.json and the import command, and the spec's checks. A spec
// read writes and reads back the same; a spec that passes the checks has an identity text, the
// JSON array [1, digest, spec] whose spec reads back the same.
#include <cstddef>
#include <cstdint>

#include "datasets/import_spec.hpp"
#include "fuzz/fuzz_support.hpp"
#include "support/json_reader.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = support::parse_json(fuzz::text_of(data, size));
  if (!value) return 0;
  auto spec = support::decode::from_value(datasets::import_spec_reader(), *value);
  if (!spec) return 0;
  support::JsonWriter writer(support::JsonWriterOptions{});
  datasets::write_import_spec(writer, *spec);
  auto written = std::move(writer).finish();
  if (written) {
    auto again = support::decode::from_text(datasets::import_spec_reader(), *written);
    fuzz::require(again.has_value(), "a written spec reads back");
    fuzz::require(*again == *spec, "a written spec reads back equal");
  }
  if (!datasets::check_import_spec(*spec)) return 0;
  const std::string digest(64, 'a');
  auto identity = datasets::dataset_identity_text(digest, *spec);
  fuzz::require(identity.has_value(), "a checked spec has an identity text");
  auto parsed = support::parse_json(*identity);
  fuzz::require(parsed && parsed->is_array() && parsed->size() == 3 && (*parsed)[0] == 1 && (*parsed)[1] == digest,
                "the identity text is [1, digest, spec]");
  auto inside = support::decode::from_value(datasets::import_spec_reader(), (*parsed)[2]);
  fuzz::require(inside && *inside == *spec, "the identity text's spec reads back equal");
  return 0;
}
