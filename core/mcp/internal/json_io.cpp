#include "mcp/internal/json_io.hpp"

#include "support/json_reader.hpp"

namespace velmar::mcp::internal {

using Json = nlohmann::json;

std::optional<Json> parse_json(std::string_view text, DuplicateKeys duplicates) {
  const support::ParseOptions options{
      .duplicates = duplicates == DuplicateKeys::refused ? support::DuplicateKeys::refuse
                                                         : support::DuplicateKeys::keep_last};
  auto value = support::parse_json(text, options);
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::string compact_json(const Json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

std::string json_line(const Json& value) { return compact_json(value) + '\n'; }

std::string pretty_json(const Json& value) {
  return value.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

std::string ordered_record_json(std::initializer_list<std::pair<std::string_view, Json>> members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out += ',';
    out += compact_json(Json(key));
    out += ':';
    out += compact_json(value);
  }
  out += '}';
  return out;
}

const Json* member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

}  // namespace velmar::mcp::internal
