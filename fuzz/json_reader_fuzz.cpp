// The strict JSON reader, with the property read -> canonical write -> read: a value that was read
// writes, reads back equal, and writes the same bytes again.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "support/json.hpp"
#include "support/json_reader.hpp"
#include "support/json_writer.hpp"

using namespace velmar;

// Reads one text under three rules for repeated keys and holds the answers against each other,
// then sends the value through the canonical and the pretty writer and back. The default reading
// is the reference for the later comparisons, so a text it refuses ends the run once the three
// readings have been compared.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  auto value = support::parse_json(text);
  auto recorded = support::parse_json_document(text, {.duplicates = support::DuplicateKeys::record});
  auto refused = support::parse_json(text, {.duplicates = support::DuplicateKeys::refuse});
  fuzz::require(value.has_value() == recorded.has_value(), "keep_last and record accept the same texts");
  if (refused) fuzz::require(value && *refused == *value, "a text without repeated keys reads the same");
  if (!value) return 0;
  fuzz::require(recorded->value == *value, "record reads the values keep_last reads");
  // Checked only after the return above, since a text that is not JSON fails to read without any
  // repeat. For {"a":1,"a":2} a repeat is recorded, so the refusing reading must have failed.
  fuzz::require(refused.has_value() == recorded->duplicates.empty(), "refuse fails exactly on recorded repeats");
  auto bytes = support::json_to_vec(*value);
  fuzz::require(bytes.has_value(), "a value read is written");
  auto again = support::parse_json(*bytes);
  fuzz::require(again.has_value(), "canonical bytes read back");
  fuzz::require(*again == *value, "canonical bytes read back equal");
  // Equal values are not enough: nlohmann compares 1 and 1.0 as equal, so a number that changed
  // kind could pass the check above. Comparing the bytes of a second writing is stricter.
  auto bytes_again = support::json_to_vec(*again);
  fuzz::require(bytes_again && *bytes_again == *bytes, "canonical bytes are stable");
  auto pretty = support::json_to_pretty(*value);
  fuzz::require(pretty.has_value(), "a value read is written pretty");
  auto from_pretty = support::parse_json(*pretty);
  fuzz::require(from_pretty && *from_pretty == *value, "pretty bytes read back equal");
  return 0;
}
