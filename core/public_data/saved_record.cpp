/*
 * Writes a Saved record as JSON text and reads it back, so both functions must agree on the two
 * key names.
 */
#include "public_data/saved_record.hpp"

#include "support/json_decode.hpp"
#include "support/json_writer.hpp"

namespace velmar::public_data {

namespace decode = support::decode;

support::JsonResult<std::string> saved_json(const Saved& saved) {
  support::JsonWriter w;
  w.begin_object();
  w.field("signature", saved.signature);
  w.field_i64("fetchedAt", saved.fetched_at);
  w.end_object();
  return std::move(w).finish();
}

std::expected<Saved, std::string> read_saved(std::string_view text) {
  // Built on the first call and kept for later ones; the field order here is also the element
  // order of the array form.
  static const auto reader = decode::record<Saved>(
      "Saved", decode::KeyPolicy{decode::UnknownKeys::ignore, decode::DuplicateFields::refuse},
      decode::field("signature", &Saved::signature, decode::string),
      decode::field("fetchedAt", &Saved::fetched_at, decode::i64));
  auto saved = decode::from_text(reader, text);
  if (!saved) return std::unexpected(saved.error().text());
  return std::move(*saved);
}

}  // namespace velmar::public_data
