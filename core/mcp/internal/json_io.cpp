/*
 * Wraps the support reader and writers for the MCP code: parsing reduces every failure to an empty
 * optional, while writing turns failures into "json_write" errors. Parsed values get an extra pass
 * that looks for infinities.
 */
#include "mcp/internal/json_io.hpp"

#include <cmath>

#include "support/json.hpp"
#include "support/json_reader.hpp"
#include "support/json_writer.hpp"

namespace velmar::mcp::internal {
namespace {

using Json = nlohmann::json;

// The reader turns a number beyond a double's range into infinity; such a text is refused.
bool holds_non_finite(const Json& value) {
  if (value.is_number_float()) return !std::isfinite(value.get<double>());
  // Recursion stays shallow because the reader has already limited the nesting.
  if (!value.is_structured()) return false;
  for (const Json& element : value) {
    if (holds_non_finite(element)) return true;
  }
  return false;
}

support::Result<std::string> written(support::JsonResult<std::string> text) {
  if (!text) return support::fail("json_write", text.error().text());
  return std::move(*text);
}

}  // namespace

std::optional<Json> parse_json(std::string_view text, DuplicateKeys duplicates) {
  const support::ParseOptions options{
      .duplicates = duplicates == DuplicateKeys::refused ? support::DuplicateKeys::refuse
                                                         : support::DuplicateKeys::keep_last};
  auto value = support::parse_json(text, options);
  // 1e400 is valid JSON grammar but becomes infinity as a double, so it is refused here, at any
  // depth.
  if (!value || holds_non_finite(*value)) return std::nullopt;
  return std::move(*value);
}

support::Result<std::string> compact_json(const Json& value) { return written(support::json_to_vec(value)); }

support::Result<std::string> json_line(const Json& value) {
  VELMAR_TRY(std::string text, compact_json(value));
  text += '\n';
  return text;
}

support::Result<std::string> pretty_json(const Json& value) { return written(support::json_to_pretty(value)); }

// Written member by member because a json object would sort its keys: z then a stays z, a.
support::Result<std::string> ordered_record_json(std::initializer_list<std::pair<std::string_view, Json>> members) {
  support::JsonWriter writer;
  writer.begin_object();
  for (const auto& [key, value] : members) {
    writer.key(key);
    writer.value(value);
  }
  writer.end_object();
  return written(std::move(writer).finish());
}

const Json* member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  // The pointer refers into `value` and lasts only as long as that object does, unchanged.
  return it == value.end() ? nullptr : &*it;
}

}  // namespace velmar::mcp::internal
