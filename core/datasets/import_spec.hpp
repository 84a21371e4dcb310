#pragma once
// Checks of an ImportSpec and of a display file name, and the spec's JSON forms.
//   VELMAR_CHECK(check_import_spec(spec));       // "dataset_metadata": "venue must contain 1–80 ..."
//   dataset_identity_text(sha, spec);            // [1,"<sha>",{"symbol":"BTCUSDT",...}]
#include <string>
#include <string_view>

#include "datasets/dataset.hpp"
#include "datasets/result.hpp"
#include "support/json_decode.hpp"
#include "support/json_writer.hpp"

namespace velmar::datasets {

// The intervals a dataset may have, in seconds.
[[nodiscard]] bool is_supported_interval(std::uint32_t seconds);

// The spec's texts, currency characters, pair and interval, first failure only.
[[nodiscard]] Result<void> check_import_spec(const ImportSpec& spec);
// 1 to 240 bytes without control characters; only shown, never a path.
[[nodiscard]] Result<void> check_display_name(std::string_view file_name);

// The reader of an ImportSpec, for manifest.json and the import command alike: an object of exactly
// the seven keys (none unknown, none twice) or an array of the seven values in order.
//   auto spec = support::decode::from_value(import_spec_reader(), args["spec"]);
inline const auto& import_spec_reader() {
  namespace decode = support::decode;
  static const auto reader = decode::record<ImportSpec>(
      "ImportSpec", decode::KeyPolicy{decode::UnknownKeys::refuse, decode::DuplicateFields::refuse},
      decode::field("symbol", &ImportSpec::symbol, decode::string),
      decode::field("venue", &ImportSpec::venue, decode::string),
      decode::field("baseCurrency", &ImportSpec::base_currency, decode::string),
      decode::field("quoteCurrency", &ImportSpec::quote_currency, decode::string),
      decode::field("intervalSeconds", &ImportSpec::interval_seconds, decode::u32),
      decode::field("timestampFormat", &ImportSpec::timestamp_format,
                    decode::variant<TimestampFormat>(
                        {{"unix_millis", TimestampFormat::unix_millis}, {"rfc3339", TimestampFormat::rfc3339}})),
      decode::field("source", &ImportSpec::source, decode::string));
  return reader;
}

// The spec as a JSON object with its seven keys in declared order.
void write_import_spec(support::JsonWriter& writer, const ImportSpec& spec);

// The compact text whose SHA-256 is the dataset id: [1,"<contentSha256>",{spec}], in whose strings
// only the double quote and the backslash are escaped. Fails only for texts that are not valid UTF-8, which
// check_import_spec refuses.
[[nodiscard]] support::JsonResult<std::string> dataset_identity_text(std::string_view content_sha256,
                                                                     const ImportSpec& spec);

}  // namespace velmar::datasets
