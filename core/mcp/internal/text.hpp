#pragma once
// Byte-level text helpers of the MCP side: UTF-8 validity, Unicode white-space trimming, hex digits.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace velmar::mcp::internal {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
[[nodiscard]] bool is_utf8(std::string_view bytes);

// The text without leading and trailing Unicode White_Space characters; `text` must be valid UTF-8.
[[nodiscard]] std::string_view trim_unicode_space(std::string_view text);

// Two lowercase hexadecimal digits per byte.
[[nodiscard]] std::string hex_lower(std::span<const unsigned char> bytes);

}  // namespace velmar::mcp::internal
