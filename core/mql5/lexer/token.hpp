#pragma once
// The tokens of MQL5 text and the operator table they draw their punctuation from.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "mql5/byte_span.hpp"

namespace velmar::mql5 {

enum class TokenKind : std::uint8_t { Ident, Number, Str, Punct, Eof };

// Tried in this order: three-character rows, then two, then one. There is no "->".
inline constexpr std::array<std::string_view, 46> kOperatorTable = {
    ">>=", "<<=", "::", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "==", "!=", "<=",
    ">=",  "&&",  "||", "<<", ">>", "+",  "-",  "*",  "/",  "%",  "=",  "<",  ">",  "!",  "~",  "&",
    "|",   "^",   "?",  ":",  ";",  ",",  ".",  "(",  ")",  "{",  "}",  "[",  "]",  "#"};

struct Mql5Token {
  TokenKind kind = TokenKind::Eof;
  ByteSpan span;
  double number = 0;       // Number: the value (a character literal's code point; colour and date literals 0)
  std::string text;        // Ident: the identifier; Str: the decoded literal
  std::string_view punct;  // Punct: a row of kOperatorTable

  [[nodiscard]] bool is_punct(std::string_view p) const { return kind == TokenKind::Punct && punct == p; }
  [[nodiscard]] bool is_ident(std::string_view word) const { return kind == TokenKind::Ident && text == word; }
};

}  // namespace velmar::mql5
