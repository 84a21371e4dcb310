#pragma once
// UTF-8 and Unicode helpers: validation, White_Space trims, control characters, lengths, lowercase.
//   is_valid_utf8("\xC3\xA9") == true
//   trim_white_space("\u00A0 BTC \u3000") == "BTC"
//   to_lower_unicode("ÉTÉ") == "été"
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::support {

// Well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view s);
// The byte offset of the first ill-formed sequence, or nullopt when `s` is valid.
[[nodiscard]] std::optional<std::size_t> first_invalid_utf8(std::string_view s);

// Removes leading and trailing characters with the Unicode White_Space property; an ill-formed byte
// is not white space.
[[nodiscard]] std::string_view trim_white_space(std::string_view s);
[[nodiscard]] std::string_view trim_start_white_space(std::string_view s);
[[nodiscard]] std::string_view trim_end_white_space(std::string_view s);
[[nodiscard]] bool is_white_space(char32_t c);

// A control character as the formats define it: below U+0020, or U+007F to U+009F.
[[nodiscard]] constexpr bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
// True when `s` holds a control character (an ill-formed byte is none).
[[nodiscard]] bool has_control_character(std::string_view s);

// Counts of valid UTF-8 `s`: Unicode scalar values, and UTF-16 code units.
[[nodiscard]] std::size_t count_scalars(std::string_view s);
[[nodiscard]] std::size_t count_utf16_units(std::string_view s);

// Full Unicode lowercase mapping (language-neutral, final sigma in context), for name comparison.
[[nodiscard]] std::string to_lower_unicode(std::string_view s);

// Decodes the scalar at s[i] (i < s.size()) and advances i past it; an ill-formed sequence decodes
// as U+FFFD and advances i by one byte, so i never passes s.size().
[[nodiscard]] char32_t decode_utf8_at(std::string_view s, std::size_t& i);
// Appends the UTF-8 form of scalar c.
void append_utf8(std::string& out, char32_t c);
// Replaces every ill-formed sequence with U+FFFD (for texts taken from foreign bytes).
[[nodiscard]] std::string sanitize_utf8(std::string_view s);

}  // namespace velmar::support
