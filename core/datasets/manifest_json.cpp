/*
 * Turns a DatasetManifest into JSON text and back. The writer and the reader each spell out the
 * same keys, and the reader refuses a missing or unknown one, so a key added, renamed or dropped
 * on one side must change on the other too. The nested spec is handed to the import spec's own
 * writer and reader.
 */
#include "datasets/manifest_json.hpp"

#include "datasets/import_spec.hpp"
#include "support/json_decode.hpp"
#include "support/json_writer.hpp"

namespace velmar::datasets {

namespace decode = support::decode;

namespace {

// Strictness applies to the manifest's own keys; the spec's keys follow the policy of
// import_spec_reader.
constexpr decode::KeyPolicy kStrict{decode::UnknownKeys::refuse, decode::DuplicateFields::refuse};

// Built on the first call and kept for the life of the program, so the reference stays valid and
// later reads reuse it.
const auto& manifest_reader() {
  static const auto reader = decode::record<DatasetManifest>(
      "DatasetManifest", kStrict, decode::field("formatVersion", &DatasetManifest::format_version, decode::u32),
      decode::field("id", &DatasetManifest::id, decode::string),
      decode::field("contentSha256", &DatasetManifest::content_sha256, decode::string),
      decode::field("fileName", &DatasetManifest::file_name, decode::string),
      decode::field("state", &DatasetManifest::state, decode::string),
      decode::field("marketKind", &DatasetManifest::market_kind, decode::string),
      decode::field("timestampMeaning", &DatasetManifest::timestamp_meaning, decode::string),
      decode::field("spec", &DatasetManifest::spec, decode::ref(import_spec_reader())),
      decode::field("rows", &DatasetManifest::rows, decode::u64),
      decode::field("firstTimestamp", &DatasetManifest::first_timestamp, decode::i64),
      decode::field("lastTimestamp", &DatasetManifest::last_timestamp, decode::i64));
  return reader;
}

}  // namespace

// The order of these calls is the order of the keys in the file.
support::JsonResult<std::string> manifest_to_json(const DatasetManifest& manifest) {
  support::JsonWriter writer({.layout = support::JsonLayout::pretty});
  writer.begin_object();
  writer.field_u64("formatVersion", manifest.format_version);
  writer.field("id", manifest.id);
  writer.field("contentSha256", manifest.content_sha256);
  writer.field("fileName", manifest.file_name);
  writer.field("state", manifest.state);
  writer.field("marketKind", manifest.market_kind);
  writer.field("timestampMeaning", manifest.timestamp_meaning);
  writer.key("spec");
  write_import_spec(writer, manifest.spec);
  writer.field_u64("rows", manifest.rows);
  writer.field_i64("firstTimestamp", manifest.first_timestamp);
  writer.field_i64("lastTimestamp", manifest.last_timestamp);
  writer.end_object();
  return std::move(writer).finish();
}

// Only form and types are judged here. A formatVersion of 2 or an id that belongs to another
// folder still reads, and the caller has to compare them.
support::JsonResult<DatasetManifest> manifest_from_json(std::string_view text) {
  return decode::from_text(manifest_reader(), text);
}

}  // namespace velmar::datasets
