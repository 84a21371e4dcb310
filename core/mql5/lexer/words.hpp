#pragma once
// The identifiers that mean something to the reader. The tokenizer gives each identifier token
// its row of kWords, so that a test for a keyword compares one byte: at_word("if").
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmar::mql5 {

// The 16 type keywords, then the 8 qualifiers a type may follow, then the 12 statement words,
// then the other words the parser looks for.
inline constexpr std::array<std::string_view, 53> kWords = {
    "void", "bool", "char", "uchar", "short", "ushort", "int", "uint", "long", "ulong", "float", "double",
    "string", "datetime", "color", "unsigned",
    "const", "input", "final", "virtual", "static", "extern", "export", "sinput",
    "if", "do", "for", "new", "else", "case", "break", "while", "return", "delete", "default", "continue",
    "switch", "true", "false", "sizeof", "enum", "class", "struct", "union", "interface", "group", "typedef",
    "template", "public", "private", "protected", "operator", "override"};

inline constexpr std::uint8_t kNotAWord = 0xFF;

// Byte-wise equality without a library call, for the short texts of words and operators.
[[nodiscard]] constexpr bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}
inline constexpr std::uint8_t kTypeKeywordsEnd = 16;
inline constexpr std::uint8_t kQualifiersEnd = 24;
inline constexpr std::uint8_t kStatementWordsEnd = 36;

// The row of `text` in kWords, or kNotAWord.
[[nodiscard]] std::uint8_t word_row(std::string_view text);

// A row of kWords named by its text at compile time; a text outside the table does not compile.
class Word {
 public:
  consteval Word(const char* text) : row_(kNotAWord) {  // NOLINT: implicit, from the literal
    for (std::size_t row = 0; row < kWords.size(); ++row)
      if (same_text(kWords[row], text)) row_ = static_cast<std::uint8_t>(row);
    if (row_ == kNotAWord) throw "not a row of the word table";
  }

  [[nodiscard]] constexpr std::uint8_t row() const { return row_; }
  friend constexpr bool operator==(Word a, std::uint8_t row) { return a.row_ == row; }

 private:
  std::uint8_t row_;
};

// "void", "bool", ... "unsigned": the names that are always types.
[[nodiscard]] constexpr bool is_type_keyword(std::uint8_t row) { return row < kTypeKeywordsEnd; }
// const, input, final, virtual, static, extern, export, sinput.
[[nodiscard]] constexpr bool is_type_qualifier(std::uint8_t row) {
  return row >= kTypeKeywordsEnd && row < kQualifiersEnd;
}
// if, do, for, new, else, case, break, while, return, delete, default, continue.
[[nodiscard]] constexpr bool is_statement_word(std::uint8_t row) {
  return row >= kQualifiersEnd && row < kStatementWordsEnd;
}

}  // namespace velmar::mql5
