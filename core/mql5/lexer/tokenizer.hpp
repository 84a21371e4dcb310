#pragma once
// The MQL5 tokenizer: a byte range of text becomes tokens with absolute byte spans. It never fails:
// an unreadable character is dropped, a malformed number reads as 0, and an unterminated comment
// or literal runs to the end of the range.
//   auto tokens = tokenize("x >>= 0x1F;", 0, 11);
//   // x, ">>=", 31, ";", Eof with spans [0,1) [2,5) [6,10) [10,11) [11,11)
#include <cstddef>
#include <string_view>
#include <vector>

#include "mql5/lexer/token.hpp"

namespace velmar::mql5 {

// The tokens of text[from, to), ending with one Eof token spanning (to, to). Offsets past the text
// are clamped to it (and from to to); offsets that split a UTF-8 sequence are tolerated.
[[nodiscard]] std::vector<Mql5Token> tokenize(std::string_view text, std::size_t from, std::size_t to);

}  // namespace velmar::mql5
