#include "support/json_quick.hpp"

#include <charconv>
#include <cstdint>
#include <string>

namespace velmar::support {

namespace {

// Deeper text goes to the full parser (nlohmann's has no depth limit of its own).
constexpr std::size_t kMaxDepth = 64;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// How "-0" reads: nlohmann's integer 0, or the strict reader's float -0.0.
enum class NegativeZero { integer, floating };

// Reads one value at a time into its place; every `false` means "not covered", never "invalid":
// the caller then leaves the whole text to the full parser.
class QuickReader {
 public:
  QuickReader(std::string_view text, NegativeZero negative_zero)
      : p_(text.data()), end_(text.data() + text.size()), negative_zero_(negative_zero) {}

  std::optional<Json> document() {
    Json value;
    if (!value_into(value, 0)) return std::nullopt;
    skip_space();
    if (p_ != end_) return std::nullopt;
    return value;
  }

 private:
  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool take(char c) {
    skip_space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool value_into(Json& out, std::size_t depth) {
    skip_space();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return depth < kMaxDepth && object_into(out, depth + 1);
      case '[': return depth < kMaxDepth && array_into(out, depth + 1);
      case '"': {
        std::string text;
        if (!string_into(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': return word_into("true", out, true);
      case 'f': return word_into("false", out, false);
      case 'n': return word_into("null", out, nullptr);
      default: return number_into(out);
    }
  }

  template <class T>
  bool word_into(std::string_view word, Json& out, T value) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    out = value;
    return true;
  }

  bool object_into(Json& out, std::size_t depth) {
    ++p_;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    if (take('}')) return true;
    do {
      skip_space();
      std::string key;
      if (p_ == end_ || *p_ != '"' || !string_into(key) || !take(':')) return false;
      // A key given again takes the later value, as nlohmann's own parse does.
      if (!value_into(members[std::move(key)], depth)) return false;
    } while (take(','));
    return take('}');
  }

  bool array_into(Json& out, std::size_t depth) {
    ++p_;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    if (take(']')) return true;
    do {
      if (!value_into(items.emplace_back(), depth)) return false;
    } while (take(','));
    return take(']');
  }

  // Printable ASCII only: escapes and other bytes are left to nlohmann's checks.
  bool string_into(std::string& out) {
    const char* start = ++p_;
    while (p_ != end_ && *p_ != '"') {
      auto c = static_cast<unsigned char>(*p_);
      if (c < 0x20 || c > 0x7e || c == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    out.assign(start, p_);
    ++p_;
    return true;
  }

  // JSON's number grammar; integers stay integers (unsigned when not negative), as nlohmann reads
  // them. Out of range is left to nlohmann, which turns such integers into floats.
  bool number_into(Json& out) {
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !is_digit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      integer = false;
      if (++p_ == end_ || !is_digit(*p_)) return false;
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    if (!integer) return number_as<double>(start, out);
    if (*start == '-' && p_ - start == 2 && start[1] == '0' && negative_zero_ == NegativeZero::floating) {
      out = -0.0;
      return true;
    }
    if (*start == '-') return number_as<std::int64_t>(start, out);
    return number_as<std::uint64_t>(start, out);
  }

  template <class T>
  bool number_as(const char* start, Json& out) {
    T value{};
    auto [end, error] = std::from_chars(start, p_, value);
    if (error != std::errc() || end != p_) return false;
    out = value;
    return true;
  }

  const char* p_;
  const char* end_;
  NegativeZero negative_zero_;
};

}  // namespace

std::optional<Json> quick_parse_json(std::string_view text) {
  return QuickReader(text, NegativeZero::integer).document();
}

Json parse_json_or_discarded(std::string_view text) {
  if (auto value = quick_parse_json(text)) return std::move(*value);
  return Json::parse(text, nullptr, false);
}

JsonResult<Json> parse_json_quick(std::string_view text) {
  static_assert(kMaxDepth <= ParseOptions{}.max_depth, "the fast road covers no deeper text than parse_json reads");
  if (auto value = QuickReader(text, NegativeZero::floating).document()) return std::move(*value);
  return parse_json(text);
}

}  // namespace velmar::support
