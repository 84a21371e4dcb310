/*
 * Finds the keyword row of an identifier by comparing it with just those words that share its
 * first byte.
 */
#include "mql5/lexer/words.hpp"

#include "mql5/lexer/internal/first_byte_index.hpp"

namespace velmar::mql5 {

namespace {

constexpr FirstByteIndex<8> kWordIndex{kWords};  // seven words begin with "s"

}  // namespace

std::uint8_t word_row(std::string_view text) {
  // The lookup reads text[0], so empty text must leave first.
  if (text.empty()) return kNotAWord;
  const auto first = static_cast<unsigned char>(text[0]);
  for (std::uint8_t k = 0; k < kWordIndex.count[first]; ++k) {
    const std::uint8_t row = kWordIndex.rows[first][k];
    if (same_text(kWords[row], text)) return row;
  }
  return kNotAWord;
}

}  // namespace velmar::mql5
