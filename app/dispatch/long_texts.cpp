#include "app/dispatch/long_texts.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "support/text.hpp"

namespace velmar::app {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether a byte of `w` is below `n` (n at most 128); exact as to whether, not as to which.
constexpr std::uint64_t bytes_below(std::uint64_t w, std::uint8_t n) { return (w - kOnes * n) & ~w & kHighBits; }
constexpr std::uint64_t bytes_equal(std::uint64_t w, std::uint8_t c) { return bytes_below(w ^ (kOnes * c), 1); }

bool ends_run(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// The first quote, backslash or control byte at or after `i`, eight bytes at a time; s.size() when none.
std::size_t run_end(std::string_view s, std::size_t i) {
  for (std::uint64_t w; i + 8 <= s.size(); i += 8) {
    std::memcpy(&w, s.data() + i, 8);
    if ((bytes_equal(w, '"') | bytes_equal(w, '\\') | bytes_below(w, 0x20)) != 0) break;
  }
  while (i < s.size() && !ends_run(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// The byte a one-letter escape stands for; 0 for \u and for what is not an escape.
char escaped(char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

// A string token: where it ends (after its closing quote), and whether it holds a \u escape.
struct StringToken {
  std::size_t end = 0;
  bool unicode_escape = false;
};

// The string whose opening quote is at `i`; nullopt when it is not a string (unterminated, a
// control byte, an unknown escape).
std::optional<StringToken> read_string(std::string_view s, std::size_t i) {
  StringToken token;
  for (++i;;) {
    const std::size_t end = run_end(s, i);
    if (end == s.size() || static_cast<unsigned char>(s[end]) < 0x20) return std::nullopt;
    if (s[end] == '"') {
      token.end = end + 1;
      return token;
    }
    if (end + 1 == s.size() || (escaped(s[end + 1]) == 0 && s[end + 1] != 'u')) return std::nullopt;
    token.unicode_escape |= s[end + 1] == 'u';
    i = end + 2;
  }
}

// The value of a string read by read_string without a \u escape, from its body between the quotes:
// runs copied whole, each escape replaced by its byte.
std::string decoded_body(std::string_view body) {
  std::string out;
  out.resize_and_overwrite(body.size(), [&](char* buf, std::size_t) {
    char* p = buf;
    for (std::size_t i = 0; i < body.size();) {
      const void* found = std::memchr(body.data() + i, '\\', body.size() - i);
      const std::size_t end = found == nullptr ? body.size() : static_cast<const char*>(found) - body.data();
      std::memcpy(p, body.data() + i, end - i);
      p += end - i;
      if (end == body.size()) break;
      *p++ = escaped(body[end + 1]);
      i = end + 2;
    }
    return static_cast<std::size_t>(p - buf);
  });
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the scan of the top-level object stands.
struct TopLevel {
  int depth = 0;
  bool key_next = false;
  bool value_next = false;
  std::vector<std::string_view> keys;
};

}  // namespace

std::optional<LongTexts> split_long_texts(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i == text.size() || text[i] != '{') return std::nullopt;
  LongTexts out;
  TopLevel top;
  std::size_t copied = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (is_space(c)) {
      ++i;
      continue;
    }
    if (c != '"') {
      if (top.depth == 1) top.key_next = top.value_next = false;
      if (c == '{' || c == '[') {
        top.key_next = ++top.depth == 1;
      } else if (c == '}' || c == ']') {
        --top.depth;
      } else if (top.depth == 1) {
        top.key_next = c == ',';
        top.value_next = c == ':';
      }
      ++i;
      continue;
    }
    const std::optional<StringToken> token = read_string(text, i);
    if (!token) return std::nullopt;
    if (top.depth == 1 && top.key_next) {
      const std::string_view key = text.substr(i + 1, token->end - i - 2);
      if (key.find('\\') != std::string_view::npos) return std::nullopt;
      top.keys.push_back(key);
    } else if (top.depth == 1 && top.value_next && !top.keys.empty() && token->end - i >= kLongTextBytes) {
      const std::string_view body = text.substr(i + 1, token->end - i - 2);
      if (token->unicode_escape || !support::is_valid_utf8(body)) return std::nullopt;
      std::string value = decoded_body(body);
      out.rest.append(text.substr(copied, i - copied)).append("\"\"");
      copied = token->end;
      out.texts.emplace_back(std::string(top.keys.back()), std::move(value));
    }
    top.key_next = top.value_next = false;
    i = token->end;
  }
  if (out.texts.empty()) return std::nullopt;
  for (const auto& [key, value] : out.texts)
    if (std::ranges::count(top.keys, std::string_view(key)) != 1) return std::nullopt;
  out.rest.append(text.substr(copied));
  return out;
}

}  // namespace velmar::app
