/*
 * Validates, decodes, encodes, trims, counts and lowercases UTF-8 text. One table of lead and
 * continuation ranges, sequence_length, decides what is well formed; validation, decoding and
 * repair all use it, so they agree on which bytes are bad. The trims and the control character
 * search work through the decoder, which moves the caller's index forward. The counts look at
 * single bytes only and so depend on valid input. The trims return views into the caller's text,
 * which must outlive them.
 */
#include "support/text.hpp"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include "support/byte_words.hpp"

namespace velmar::support {

namespace {

// Length of the well-formed sequence at s[i], or 0.
std::size_t sequence_length(const unsigned char* s, std::size_t n, std::size_t i) {
  unsigned char c = s[i];
  if (c < 0x80) return 1;
  // The length test comes first, so a sequence cut short by the end of the text is refused without
  // reading past it.
  auto cont = [&](std::size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i + k < n && s[i + k] >= lo && s[i + k] <= hi;
  };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  // After E0 the second byte starts at A0: E0 9F BF would give U+07FF, which fits in two bytes and
  // is thus overlong.
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  // ED 9F BF is U+D7FF; a second byte from A0 on would give a surrogate.
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  // F0 90 80 80 is U+10000, the first scalar that needs four bytes.
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  // F4 8F BF BF is U+10FFFF, the last code point.
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

}  // namespace

std::optional<std::size_t> first_invalid_utf8(std::string_view sv) {
  const auto* s = reinterpret_cast<const unsigned char*>(sv.data());
  std::size_t n = sv.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII fast path, eight bytes at a time.
    while (i + 8 <= n) {
      // A non-ASCII byte anywhere in the word ends the skipping with i unmoved; the code below
      // then checks one sequence before words are tried again.
      if (load_word(sv.data() + i) & kByteHighs) break;
      i += 8;
    }
    // The skip can end exactly at n, for example after 16 ASCII bytes, and sequence_length would
    // then read s[n].
    if (i >= n) break;
    std::size_t len = sequence_length(s, n, i);
    if (len == 0) return i;
    i += len;
  }
  return std::nullopt;
}

bool is_valid_utf8(std::string_view s) { return !first_invalid_utf8(s).has_value(); }

char32_t decode_utf8_at(std::string_view s, std::size_t& i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (p[i] < 0x80) return p[i++];
  const std::size_t len = sequence_length(p, s.size(), i);
  if (len == 0) {
    // Only one byte is skipped, so a valid character right after the bad byte is still decoded: FF
    // 61 gives U+FFFD and then "a".
    ++i;
    return 0xFFFD;
  }
  // The lead byte keeps its low 7 - len bits: 5, 4 or 3.
  char32_t v = p[i] & (0x7Fu >> len);
  // Each continuation byte adds six bits. For E2 80 93 the lead gives 2, then 0x80, then 0x2013.
  for (std::size_t k = 1; k < len; ++k) v = (v << 6) | (p[i + k] & 0x3Fu);
  i += len;
  return v;
}

// Picks the shortest form by the size of c: up to 7, 11 or 16 bits take one, two or three bytes,
// larger values four. U+00E9 becomes C3 A9. The caller must pass a scalar value, since c is not
// checked.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string sanitize_utf8(std::string_view sv) {
  const auto* s = reinterpret_cast<const unsigned char*>(sv.data());
  std::string out;
  // A starting size only: each bad byte grows to the three bytes of U+FFFD, so the result can be
  // longer than the input.
  out.reserve(sv.size());
  std::size_t i = 0;
  while (i < sv.size()) {
    std::size_t len = sequence_length(s, sv.size(), i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(sv.data() + i, len);
      i += len;
    }
  }
  return out;
}

// This ICU test follows the White_Space property and includes no-break spaces, which
// u_isWhitespace leaves out.
bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

std::string_view trim_start_white_space(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Decoding moves a copy, so i still points at the first character to keep when the loop
    // breaks.
    std::size_t next = i;
    char32_t c = decode_utf8_at(s, next);
    if (!is_white_space(c)) break;
    i = next;
  }
  return s.substr(i);
}

std::string_view trim_end_white_space(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    // Steps back over continuation bytes to a possible lead byte. For a final E3 80 80, start goes
    // from the last byte to E3, and the decoded U+3000 is removed whole.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t next = start;
    char32_t c = decode_utf8_at(s, next);
    // A sequence that stops short of `end` leaves a stray continuation byte last: not white space.
    if (next != end || !is_white_space(c)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim_white_space(std::string_view s) { return trim_end_white_space(trim_start_white_space(s)); }

bool has_control_character(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    // An ill-formed byte decodes as U+FFFD, which lies outside the control ranges.
    if (is_control(decode_utf8_at(s, i))) return true;
  }
  return false;
}

std::size_t count_scalars(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::size_t count_utf16_units(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    // Lead bytes from F0 on stand for scalars above U+FFFF, which take two UTF-16 units.
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

std::string to_lower_unicode(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // The root locale keeps the result independent of the machine's settings; a Turkish locale would
  // map "I" to a dotless i.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace velmar::support
