#pragma once
// The tokens of MQL5 text and the operator table they draw their punctuation from.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mql5/byte_span.hpp"
#include "mql5/lexer/words.hpp"

namespace velmar::mql5 {

enum class TokenKind : std::uint8_t { Ident, Number, Str, Punct, Eof };

// Tried in this order: three-character rows, then two, then one. There is no "->".
inline constexpr std::array<std::string_view, 46> kOperatorTable = {
    ">>=", "<<=", "::", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "==", "!=", "<=",
    ">=",  "&&",  "||", "<<", ">>", "+",  "-",  "*",  "/",  "%",  "=",  "<",  ">",  "!",  "~",  "&",
    "|",   "^",   "?",  ":",  ";",  ",",  ".",  "(",  ")",  "{",  "}",  "[",  "]",  "#"};

inline constexpr std::uint8_t kNotAnOperator = 0xFF;

// A row of kOperatorTable named by its text at compile time, so that `at_punct("(")` compares one
// byte; a text outside the table does not compile.
class Op {
 public:
  consteval Op(const char* text) : row_(row_of(text)) {  // NOLINT: implicit, from the literal
    if (row_ == kNotAnOperator) throw "not a row of the operator table";
  }

  [[nodiscard]] constexpr std::uint8_t row() const { return row_; }
  [[nodiscard]] constexpr std::string_view text() const { return kOperatorTable[row_]; }
  friend constexpr bool operator==(Op, Op) = default;

  [[nodiscard]] static constexpr std::uint8_t row_of(std::string_view text) {
    for (std::size_t row = 0; row < kOperatorTable.size(); ++row)
      if (same_text(kOperatorTable[row], text)) return static_cast<std::uint8_t>(row);
    return kNotAnOperator;
  }

 private:
  std::uint8_t row_;
};

struct Mql5Token {
  TokenKind kind = TokenKind::Eof;
  std::uint8_t op = kNotAnOperator;  // Punct: its row of kOperatorTable
  std::uint8_t word = kNotAWord;     // Ident: its row of kWords
  ByteSpan span;
  double number = 0;  // Number: the value (a character literal's code point; colour and date literals 0)
  std::string text;   // Ident: the identifier; Str: the decoded literal

  // Punct: the operator's text, from the table.
  [[nodiscard]] std::string_view punct() const { return op == kNotAnOperator ? std::string_view{} : kOperatorTable[op]; }
  [[nodiscard]] bool is_punct(Op o) const { return op == o.row(); }
  [[nodiscard]] bool is_ident(std::string_view word) const { return kind == TokenKind::Ident && same_text(text, word); }
};

}  // namespace velmar::mql5
