#include "mcp/internal/json_io.hpp"

#include <set>
#include <vector>

namespace velmar::mcp::internal {
namespace {

using Json = nlohmann::json;
using Event = Json::parse_event_t;

constexpr int max_depth = 128;

// Watches the parser's events for nesting past the limit and for repeated keys.
class ParseGuard {
 public:
  explicit ParseGuard(DuplicateKeys duplicates) : track_keys_(duplicates == DuplicateKeys::refused) {}

  bool on_event(int depth, Event event, const Json& parsed) {
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        if (depth >= max_depth) {
          failed_ = true;
          return false;  // skip the deeper value instead of building it
        }
        if (event == Event::object_start && track_keys_) keys_.emplace_back();
        return true;
      case Event::object_end:
        if (track_keys_ && !keys_.empty()) keys_.pop_back();
        return true;
      case Event::key:
        if (track_keys_ && !keys_.empty() && !keys_.back().insert(parsed.get<std::string>()).second) failed_ = true;
        return true;
      default:
        return true;
    }
  }

  [[nodiscard]] bool failed() const { return failed_; }

 private:
  bool track_keys_;
  bool failed_ = false;
  std::vector<std::set<std::string>> keys_;
};

}  // namespace

std::optional<Json> parse_json(std::string_view text, DuplicateKeys duplicates) {
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;  // the parser would skip a byte-order mark
  ParseGuard guard(duplicates);
  Json::parser_callback_t callback = [&guard](int depth, Event event, Json& parsed) {
    return guard.on_event(depth, event, parsed);
  };
  Json value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  if (value.is_discarded() || guard.failed()) return std::nullopt;
  return value;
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
