/*
 * Cuts a byte range of MQL5 text into tokens in one pass from left to right. The position pos_ is
 * the state that the scanning methods share: step() looks at the byte there, picks a branch, and
 * that branch moves pos_ past what it read. A token is pushed after its bytes are consumed,
 * because push() takes the end of the span from pos_. White space, comments and unknown characters
 * move pos_ without a token. The text is cut at the end of the range but not at its start, which
 * keeps the offsets absolute.
 */
#include "mql5/lexer/tokenizer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "mql5/lexer/internal/first_byte_index.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"

namespace velmar::mql5 {

namespace {

// Classes of bytes, looked up in one table: the tokenizer tests every byte of the text.
enum ByteClass : std::uint8_t { kSpace = 1, kIdentStart = 2, kDigit = 4 };

// Bytes not set here have class 0, among them those from 0x80 up, so a non-ASCII letter neither
// starts nor continues an identifier.
constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (const char c : {' ', '\t', '\n', '\f', '\r'}) classes[static_cast<unsigned char>(c)] = kSpace;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kIdentStart;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kIdentStart;
  classes['_'] = kIdentStart;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
  return classes;
}();

// The cast matters where char is signed: a byte such as 0xE2 would otherwise be a negative index.
// Several classes can be tested at once by or-ing them.
bool has_class(char c, std::uint8_t classes) { return (kByteClasses[static_cast<unsigned char>(c)] & classes) != 0; }
bool is_digit(char c) { return has_class(c, kDigit); }

// True when a decimal text that does not fit a double is too large rather than too small: the
// power of ten of its first non-zero digit is positive.
bool exceeds_one(std::string_view s) {
  const std::size_t e_at = s.find_first_of("eE");
  const std::string_view mantissa = s.substr(0, e_at);
  std::int64_t power = 0;
  if (e_at != std::string_view::npos) {
    std::size_t i = e_at + 1;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // The cap stops the sum before a very long exponent can overflow 64 bits; by then the sign
    // alone settles the answer.
    for (; i < s.size() && power < (std::int64_t{1} << 40); ++i) power = power * 10 + (s[i] - '0');
    if (negative) power = -power;
  }
  // Without a point the whole mantissa is integer digits, as if the point stood at its end. For
  // "10000e305", point is 5 and first is 0, so place is 4 and the sum 309 is positive: too large.
  // For "1e-999" the sum is -999: too small.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return false;
  // The digit at index `first` stands for 10^(point - first - 1), counting the point's own place.
  const auto place = static_cast<std::int64_t>(point) - static_cast<std::int64_t>(first) - (first < point ? 1 : 0);
  return power + place > 0;
}

// A run of digits and points with an optional exponent, read in the usual notation; 0 when it does
// not read ("1.2.3").
double read_decimal(std::string_view s) {
  double value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // Tested before the range error, so that text read only in part gives 0 whatever its size:
  // "1.2.3" stops at the second point.
  if (end != s.data() + s.size()) return 0;
  if (error == std::errc::result_out_of_range)
    return exceeds_one(s) ? std::numeric_limits<double>::infinity() : 0.0;
  return error == std::errc{} ? value : 0.0;
}

// punct() takes the first row that fits, so the rows of one byte have to stay in table order,
// longest first.
constexpr FirstByteIndex<4> kOperatorIndex{kOperatorTable};  // "<<=", "<=", "<<", "<" share "<"

class Tokenizer {
 public:
  // Clamping from to the shortened text makes a reversed range empty: (2, 1) starts and ends at 1.
  Tokenizer(std::string_view text, std::size_t from, std::size_t to)
      : text_(text.substr(0, to)), pos_(std::min(from, text_.size())) {}

  std::vector<Mql5Token> run() {
    // A guess of one token per four bytes, plus Eof, to avoid repeated growth.
    tokens_.reserve((text_.size() - std::min(pos_, text_.size())) / 4 + 1);
    while (pos_ < text_.size()) step();
    push(TokenKind::Eof, text_.size());
    // Empties the member, so run() is good for one call.
    return std::move(tokens_);
  }

 private:
  bool at(std::size_t i, char c) const { return i < text_.size() && text_[i] == c; }

  // The caller must have moved pos_ to the end of the token already. The reference is valid until
  // the next push.
  Mql5Token& push(TokenKind kind, std::size_t start) {
    Mql5Token& token = tokens_.emplace_back();
    token.kind = kind;
    token.span = ByteSpan{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(pos_)};
    return token;
  }

  bool is_space(std::size_t i) const { return has_class(text_[i], kSpace); }

  // The end of the run of bytes of the given classes that goes on at `from`.
  std::size_t run_end(std::size_t from, std::uint8_t classes) const {
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    const char* p = begin + from;
    while (p < end && has_class(*p, classes)) ++p;
    return static_cast<std::size_t>(p - begin);
  }

  // Comments are tested before punct(), which would otherwise read their "/" as an operator. Each
  // branch moves pos_ forward by at least one byte, on which the loop in run() relies.
  void step() {
    const char c = text_[pos_];
    if (is_space(pos_)) {
      pos_ = run_end(pos_ + 1, kSpace);
    } else if (c == '/' && at(pos_ + 1, '*')) {
      const std::size_t close = text_.find("*/", pos_ + 2);
      pos_ = close == std::string_view::npos ? text_.size() : close + 2;
    } else if (c == '/' && at(pos_ + 1, '/')) {
      // The line feed is left for the white space branch; with none found, npos is cut down to the
      // end of the text.
      pos_ = std::min(text_.find('\n', pos_ + 2), text_.size());
    } else if (has_class(c, kIdentStart)) {
      identifier();
    } else if (c == '"' || c == '\'') {
      quoted(c);
    } else if (is_digit(c) || (c == '.' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1]))) {
      number();
    } else if (!punct()) {
      (void)support::decode_utf8_at(text_, pos_);  // dropped whole, every byte of the character
    }
  }

  void identifier() {
    const std::size_t start = pos_;
    pos_ = run_end(pos_ + 1, kIdentStart | kDigit);
    const std::string_view run = text_.substr(start, pos_ - start);
    // The run must be exactly one letter and touch the quote: "Cx" and "C '1'" remain identifiers.
    if ((run == "C" || run == "D") && at(pos_, '\'')) {
      // A colour or date literal, C'255,0,0' or D'2024.01.01', reads as the number 0.
      const std::size_t close = text_.find('\'', pos_ + 1);
      pos_ = close == std::string_view::npos ? text_.size() : close + 1;
      push(TokenKind::Number, start);
      return;
    }
    Mql5Token& token = push(TokenKind::Ident, start);
    token.text = run;
    token.word = word_row(run);
  }

  void quoted(char quote) {
    const std::size_t start = pos_++;
    std::string collected;
    while (pos_ < text_.size() && text_[pos_] != quote) {
      // A backslash that is the last byte has nothing to escape and is collected as itself.
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) {
        ++pos_;
        const char e = text_[pos_];
        // For other characters just the backslash is dropped. The character after it is taken
        // below without being compared with the quote, so an escaped quote does not end the
        // literal.
        if (e == 'n' || e == 'r' || e == 't') {
          collected += e == 'n' ? '\n' : e == 'r' ? '\r' : '\t';
          ++pos_;
          continue;
        }
      }
      const std::size_t char_start = pos_;
      (void)support::decode_utf8_at(text_, pos_);
      collected.append(text_.substr(char_start, pos_ - char_start));
    }
    if (pos_ < text_.size()) ++pos_;  // the closing quote
    if (quote == '"') {
      push(TokenKind::Str, start).text = std::move(collected);
      return;
    }
    std::size_t first = 0;
    // The first character alone counts: 'ab' gives 97, and an empty literal gives 0.
    push(TokenKind::Number, start).number = collected.empty() ? 0.0 : support::decode_utf8_at(collected, first);
  }

  void number() {
    const std::size_t start = pos_;
    if (text_[pos_] == '0' && (at(pos_ + 1, 'x') || at(pos_ + 1, 'X'))) {
      pos_ += 2;
      std::uint64_t value = 0;
      bool fits = true;
      for (std::optional<std::uint8_t> d; pos_ < text_.size() && (d = support::hex_digit(text_[pos_])); ++pos_) {
        // The next digit shifts the value left by 4 bits, so its top 4 bits must still be clear.
        // Leading zeros cost nothing: "0x00000000000000001" is 1, while a 17th significant digit
        // makes the result 0. The loop goes on regardless, so that the token covers the whole run.
        fits = fits && value >> 60 == 0;
        value = value << 4 | *d;
      }
      fits = fits && pos_ > start + 2;
      push(TokenKind::Number, start).number = fits ? static_cast<double>(value) : 0.0;
      return;
    }
    while (pos_ < text_.size() && (is_digit(text_[pos_]) || text_[pos_] == '.')) ++pos_;
    if (at(pos_, 'e') || at(pos_, 'E')) {
      std::size_t digits = pos_ + 1;
      if (at(digits, '+') || at(digits, '-')) ++digits;
      // The exponent is taken only if a digit follows. Otherwise pos_ stays at the "e", and "1e+x"
      // becomes 1, e, +, x.
      if (digits < text_.size() && is_digit(text_[digits])) {
        pos_ = digits;
        while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
      }
    }
    push(TokenKind::Number, start).number = read_decimal(text_.substr(start, pos_ - start));
  }

  bool punct() {
    const std::string_view rest = text_.substr(pos_);
    const auto first = static_cast<unsigned char>(rest[0]);
    for (std::uint8_t k = 0; k < kOperatorIndex.count[first]; ++k) {
      const std::uint8_t row = kOperatorIndex.rows[first][k];
      const std::string_view op = kOperatorTable[row];
      // The index has matched the first byte already. The length test comes first because it
      // guards the reads of rest[1] and rest[2].
      if (op.size() <= rest.size() && (op.size() < 2 || rest[1] == op[1]) && (op.size() < 3 || rest[2] == op[2])) {
        const std::size_t start = pos_;
        pos_ += op.size();
        push(TokenKind::Punct, start).op = row;
        return true;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t pos_;
  std::vector<Mql5Token> tokens_;
};

}  // namespace

// The tokens own their strings, so they may outlive the text; their spans are meaningful only
// against it.
std::vector<Mql5Token> tokenize(std::string_view text, std::size_t from, std::size_t to) {
  return Tokenizer(text, from, to).run();
}

}  // namespace velmar::mql5
