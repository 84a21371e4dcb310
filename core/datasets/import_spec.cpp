/*
 * Checks the text fields, currencies and interval of an import spec, and turns a spec into JSON.
 * The checks run from a table of text limits down to rules across fields and stop at the first
 * failure. The JSON writer's output is also embedded in the text behind the dataset id, so a
 * change to its keys, their order or their values changes ids.
 */
#include "datasets/import_spec.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "support/text.hpp"

namespace velmar::datasets {

namespace {

constexpr std::array<std::uint32_t, 7> kIntervals = {60, 300, 900, 1800, 3600, 14400, 86400};

struct SpecText {
  std::string_view key;
  const std::string ImportSpec::*member;
  std::size_t max_bytes;
};
// Table order decides which failure is reported when several texts are bad. Each limit counts
// UTF-8 bytes, so a two-byte letter uses two of the 32 for symbol.
constexpr std::array<SpecText, 5> kSpecTexts = {{
    {"symbol", &ImportSpec::symbol, 32},
    {"venue", &ImportSpec::venue, 80},
    {"baseCurrency", &ImportSpec::base_currency, 16},
    {"quoteCurrency", &ImportSpec::quote_currency, 16},
    {"source", &ImportSpec::source, 200},
}};

bool is_clean_text(std::string_view text, std::size_t max_bytes) {
  return text.size() <= max_bytes && support::is_valid_utf8(text) && !support::has_control_character(text);
}

// True for empty text as well, so check_import_spec must refuse blank values before it asks this.
bool is_currency(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

}  // namespace

// Must give the names import_spec_reader accepts, or a written spec could not be read back.
std::string_view timestamp_format_name(TimestampFormat format) {
  return format == TimestampFormat::rfc3339 ? "rfc3339" : "unix_millis";
}

bool is_supported_interval(std::uint32_t seconds) {
  return std::find(kIntervals.begin(), kIntervals.end(), seconds) != kIntervals.end();
}

Result<void> check_import_spec(const ImportSpec& spec) {
  for (const auto& text : kSpecTexts) {
    const std::string& value = spec.*text.member;
    // Trimming only decides whether anything is left: a venue of three spaces fails, while outer
    // blanks of other values stay in the spec.
    if (!is_clean_text(value, text.max_bytes) || support::trim_white_space(value).empty()) {
      return fail(CodedError::make_owned("dataset_metadata", std::string(text.key) + " must contain 1\u2013" +
                                                                 std::to_string(text.max_bytes) +
                                                                 " characters without control characters."));
    }
  }
  if (!is_currency(spec.base_currency) || !is_currency(spec.quote_currency)) {
    return fail("dataset_metadata", "Currency identifiers must use uppercase ASCII letters and digits.");
  }
  if (spec.base_currency == spec.quote_currency || !is_supported_interval(spec.interval_seconds)) {
    return fail("dataset_metadata", "Use distinct base/quote currencies and a supported UTC interval.");
  }
  return {};
}

Result<void> check_display_name(std::string_view file_name) {
  if (file_name.empty() || !is_clean_text(file_name, 240)) return fail("dataset_metadata", "Invalid display filename.");
  return {};
}

void write_import_spec(support::JsonWriter& writer, const ImportSpec& spec) {
  writer.begin_object();
  writer.field("symbol", spec.symbol);
  writer.field("venue", spec.venue);
  writer.field("baseCurrency", spec.base_currency);
  writer.field("quoteCurrency", spec.quote_currency);
  writer.field_u64("intervalSeconds", spec.interval_seconds);
  writer.field("timestampFormat", timestamp_format_name(spec.timestamp_format));
  writer.field("source", spec.source);
  writer.end_object();
}

support::JsonResult<std::string> dataset_identity_text(std::string_view content_sha256, const ImportSpec& spec) {
  support::JsonWriter writer({.layout = support::JsonLayout::compact, .escapes = support::JsonEscapes::identity});
  writer.begin_array();
  // The leading 1 is part of the hashed text, so another number would give every dataset a new id.
  writer.u64(1);
  writer.string(content_sha256);
  write_import_spec(writer, spec);
  writer.end_array();
  return std::move(writer).finish();
}

}  // namespace velmar::datasets
