#include "app/dispatch/long_texts.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "support/allocator.hpp"
#include "support/byte_words.hpp"
#include "support/parallel.hpp"
#include "support/text.hpp"

namespace velmar::app {
namespace {

bool ends_run(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// The first quote, backslash or control byte at or after `i`, eight bytes at a time; s.size() when none.
// The lowest flag of each mask is a true one, so the lowest of all is that byte.
std::size_t run_end(std::string_view s, std::size_t i) {
  for (; i + 8 <= s.size(); i += 8) {
    const std::uint64_t w = support::load_word(s.data() + i);
    const std::uint64_t ends =
        support::flag_bytes_equal(w, '"') | support::flag_bytes_equal(w, '\\') | support::flag_bytes_below(w, 0x20);
    if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(ends) >> 3);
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

// Where the string whose opening quote is at `i` ends (after its closing quote); nullopt when it is
// not a string (unterminated, a control byte, an unknown escape).
std::optional<std::size_t> read_string(std::string_view s, std::size_t i) {
  for (++i;;) {
    const std::size_t end = run_end(s, i);
    if (end == s.size() || static_cast<unsigned char>(s[end]) < 0x20) return std::nullopt;
    if (s[end] == '"') return end + 1;
    if (end + 1 == s.size() || (escaped(s[end + 1]) == 0 && s[end + 1] != 'u')) return std::nullopt;
    i = end + 2;
  }
}

// Where the string whose opening quote is at `i` ends (after its closing quote: the first quote not
// escaped by an odd run of backslashes), found without reading its body; nullopt when no quote closes
// it. The end read_string gives, for a string it reads.
std::optional<std::size_t> closing_quote(std::string_view s, std::size_t i) {
  for (std::size_t quote = i + 1;; ++quote) {
    quote = s.find('"', quote);
    if (quote == std::string_view::npos) return std::nullopt;
    std::size_t backslashes = 0;
    while (quote - backslashes > i + 1 && s[quote - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
  }
}

// A cut of `body` at or after `at` (and after `from`, a cut before it) between two characters and
// outside an escape: past continuation bytes, then past the escaped byte when an odd run of
// backslashes since `from` ends at the cut.
std::size_t cut_between(std::string_view body, std::size_t from, std::size_t at) {
  for (int i = 0; i < 3 && at < body.size() && (static_cast<unsigned char>(body[at]) & 0xC0) == 0x80; ++i) ++at;
  std::size_t backslashes = 0;
  while (at - backslashes > from && body[at - backslashes - 1] == '\\') ++backslashes;
  if (backslashes % 2 == 1 && at < body.size()) ++at;
  return at;
}

// The bytes a piece of a string body decodes to: one for each escape, the rest as they are.
std::size_t decoded_size(std::string_view piece) {
  std::size_t escapes = 0;
  for (std::size_t i = piece.find('\\'); i < piece.size(); i = piece.find('\\', i + 2)) ++escapes;
  return piece.size() - std::min(escapes, piece.size());
}

// Decodes a piece of a string body into exactly `size` bytes at `out`: runs copied whole, each
// escape replaced by its byte; false for a control byte, a \u or unknown escape, a size that does
// not match, or bytes that are not UTF-8.
bool decode_piece(std::string_view piece, char* out, std::size_t size) {
  char* p = out;
  char* const end_of_out = out + size;
  for (std::size_t i = 0;;) {
    const std::size_t end = run_end(piece, i);
    if (end - i > static_cast<std::size_t>(end_of_out - p)) return false;
    std::memcpy(p, piece.data() + i, end - i);
    p += end - i;
    if (end == piece.size()) break;
    const char byte = piece[end] == '\\' && end + 1 < piece.size() ? escaped(piece[end + 1]) : 0;
    if (byte == 0 || p == end_of_out) return false;
    *p++ = byte;
    i = end + 2;
  }
  return p == end_of_out && support::is_valid_utf8(std::string_view(out, size));
}

// A string body is decoded in one piece per whole kPieceBytes of it, at most kMaxPieces, at once.
constexpr std::size_t kPieceBytes = 512u << 10;
constexpr std::size_t kMaxPieces = 8;

std::size_t pieces_for(std::size_t body_bytes) {
  return std::clamp<std::size_t>(body_bytes / kPieceBytes, 1, kMaxPieces);
}

// The value of a string body, decoded in `count` pieces at once (cut between characters and outside
// escapes, so each decodes as it would within the whole); nullopt for a control byte, a \u or
// unknown escape, or bytes that are not UTF-8.
std::optional<std::string> decoded_body(std::string_view body, std::size_t count) {
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < count; ++k) {
    cuts.push_back(cut_between(body, cuts.back(), std::max(cuts.back(), body.size() / count * k)));
  }
  cuts.push_back(body.size());
  const auto piece = [&](std::size_t k) { return body.substr(cuts[k], cuts[k + 1] - cuts[k]); };
  // Where each piece's bytes go, then their end.
  std::vector<std::size_t> offsets(count + 1);
  support::run_in_parallel(count, count, [&](std::size_t k) { offsets[k + 1] = decoded_size(piece(k)); });
  std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
  std::string out;
  std::vector<char> decoded(count);
  out.resize_and_overwrite(offsets.back(), [&](char* data, std::size_t size) {
    support::advise_huge_pages(data, size);
    support::run_in_parallel(count, count, [&](std::size_t k) {
      decoded[k] = decode_piece(piece(k), data + offsets[k], offsets[k + 1] - offsets[k]);
    });
    return size;
  });
  if (std::ranges::find(decoded, char{0}) != decoded.end()) return std::nullopt;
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

std::optional<LongTexts> split_long_texts(std::string_view text) { return split_long_texts_in_pieces(text, 0); }

std::optional<LongTexts> split_long_texts_in_pieces(std::string_view text, std::size_t pieces) {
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
      // The top-level value has ended: what follows goes to the JSON reader as it stands.
      if (top.depth == 0) break;
      continue;
    }
    if (top.depth == 1 && top.value_next && !top.keys.empty()) {
      const std::optional<std::size_t> end = closing_quote(text, i);
      if (end && *end - i >= kLongTextBytes) {
        const std::string_view body = text.substr(i + 1, *end - i - 2);
        std::optional<std::string> value = decoded_body(body, pieces != 0 ? pieces : pieces_for(body.size()));
        if (!value) return std::nullopt;
        out.rest.append(text.substr(copied, i - copied)).append("\"\"");
        copied = *end;
        out.texts.emplace_back(std::string(top.keys.back()), std::move(*value));
        top.value_next = false;
        i = *end;
        continue;
      }
    }
    const std::optional<std::size_t> end = read_string(text, i);
    if (!end) return std::nullopt;
    if (top.depth == 1 && top.key_next) {
      const std::string_view key = text.substr(i + 1, *end - i - 2);
      if (key.find('\\') != std::string_view::npos) return std::nullopt;
      top.keys.push_back(key);
    }
    top.key_next = top.value_next = false;
    i = *end;
  }
  if (out.texts.empty()) return std::nullopt;
  for (const auto& [key, value] : out.texts)
    if (std::ranges::count(top.keys, std::string_view(key)) != 1) return std::nullopt;
  out.rest.append(text.substr(copied));
  return out;
}

}  // namespace velmar::app
