/*
 * Reads and writes the saved AI cutoff setting and decides which cutoff a run gets. Reading goes
 * from the outcome of the file read through strict JSON decoding to the date check, and everything
 * but a missing file that goes wrong on the way ends in one error. The last step turns a setting
 * into a cutoff, or refuses when one is required and none is set.
 */
#include "runs/ai_cutoff_setting.hpp"

#include "datasets/ai_cutoff.hpp"
#include "support/json_decode.hpp"
#include "support/json_reader.hpp"
#include "support/json.hpp"

namespace velmar::runs {

using support::fail;
using support::Result;
namespace decode = support::decode;

namespace {

// A key that is left out keeps the field's default, so "{}" is a valid setting. The version and
// the cutoff may also be null, but an unknown key refuses the whole file.
const auto cutoff_reader = decode::record<CutoffSetting>(
    "CutoffSetting", decode::KeyPolicy{decode::UnknownKeys::refuse},
    decode::optional_field("formatVersion", &CutoffSetting::format_version, decode::optional(decode::u32)),
    decode::optional_field("cutoff", &CutoffSetting::cutoff, decode::optional(decode::string)),
    decode::optional_field("required", &CutoffSetting::required, decode::boolean));

// Syntax errors, repeated keys, a top-level value that is no object and wrong field types all give
// nothing; the caller does not learn which it was.
std::optional<CutoffSetting> parse_setting(std::string_view bytes) {
  auto document = support::parse_json(bytes, support::ParseOptions{support::DuplicateKeys::refuse});
  if (!document || !document->is_object()) return std::nullopt;
  auto setting = decode::from_value(cutoff_reader, *document);
  if (!setting) return std::nullopt;
  return std::move(*setting);
}

}  // namespace

// The stored format_version is not used: a setting read with version 7 is written back with 1.
std::string CutoffSetting::to_file_json() const {
  std::string out = R"({"formatVersion":1,"cutoff":)";
  if (cutoff) {
    support::append_json_string(out, *cutoff);
  } else {
    out += "null";
  }
  out += required ? R"(,"required":true})" : R"(,"required":false})";
  return out;
}

Result<CutoffSetting> read_cutoff_setting(const CutoffFileRead& read) {
  const auto unreadable = fail("ai_cutoff_unreadable",
                               "The saved AI data cutoff could not be read, so AI runs are stopped. Set the cutoff "
                               "again in Tools \u2192 Connect AI.");
  if (!read) {
    // Only this error means that nothing was ever saved. A failure such as denied permission must
    // not pass for "no cutoff", or runs would go ahead without the owner's limit.
    if (read.error() == std::errc::no_such_file_or_directory) return CutoffSetting{};
    return unreadable;
  }
  auto setting = parse_setting(*read);
  // A file can be well formed and still hold no real date, such as "2024-13-01". The date check's
  // own error is replaced by the general one here.
  if (!setting || !check_cutoff_date(setting->cutoff)) return unreadable;
  return std::move(*setting);
}

Result<void> check_cutoff_date(const std::optional<std::string>& cutoff) {
  // The parsed time is dropped; only whether the text parses counts.
  if (cutoff) VELMAR_CHECK(datasets::parse_cutoff_date(*cutoff));
  return {};
}

Result<std::optional<std::string>> require_ai_cutoff(const CutoffSetting& setting) {
  // Without the requirement a missing cutoff is passed on as none, which means no limit.
  if (!setting.cutoff && setting.required) {
    return fail("ai_cutoff_required",
                "The owner requires an AI data cutoff and none is set. Ask the owner to set one in Tools \u2192 "
                "Connect AI.");
  }
  return setting.cutoff;
}

}  // namespace velmar::runs
