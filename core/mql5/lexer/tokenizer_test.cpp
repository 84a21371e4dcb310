/*
 * Checks the tokenizer from two sides: what the tokens say and where they lie. For the first,
 * words() flattens the tokens into one line, which lets a table row pair a source with a readable
 * result. For the second, the spans are compared as byte offsets, the closing Eof included.
 * Separate tests cover ranges within and beyond the text, and decimals that exceed a double.
 */
#include "mql5/lexer/tokenizer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/number_format.hpp"

namespace velmar::mql5 {
namespace {

// The tokens before Eof, one word each: identifiers bare, numbers as #value, strings quoted,
// punctuation as its text.
std::string words(std::string_view text) {
  // The marks keep the kinds apart: the number 1 prints as #1, and an identifier x differs from
  // the string "x". Quotes inside a string are not escaped again, so expected text can hold a bare
  // inner quote.
  std::string out;
  for (const Mql5Token& t : tokenize(text, 0, text.size())) {
    if (t.kind == TokenKind::Eof) break;
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokenKind::Ident: out += t.text; break;
      case TokenKind::Number: out += '#' + support::format_plain(t.number); break;
      case TokenKind::Str: out += '"' + t.text + '"'; break;
      case TokenKind::Punct: out += t.punct(); break;
      case TokenKind::Eof: break;
    }
  }
  return out;
}

struct TokenCase {
  std::string text;
  std::string expected;
};

class TokenizerTable : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerTable, GivesTheTokens) { EXPECT_EQ(words(GetParam().text), GetParam().expected) << GetParam().text; }

// The longest operator wins at each position, from left to right: "i+++j" is ++ then +, and
// "a:::b" is :: then a single colon. "p->q" gives two tokens because the table has no arrow.
INSTANTIATE_TEST_SUITE_P(
    Operators, TokenizerTable,
    testing::Values(TokenCase{"a<<=b", "a <<= b"}, TokenCase{"x>>y", "x >> y"}, TokenCase{"p->q", "p - > q"},
                    TokenCase{"A::B", "A :: B"}, TokenCase{"a:::b", "a :: : b"}, TokenCase{"i+++j", "i ++ + j"},
                    TokenCase{"x>>=1;y!=2", "x >>= #1 ; y != #2"}, TokenCase{"#", "#"},
                    TokenCase{"a/b", "a / b"}));

// The largest 64-bit value rounds to 2^64 as a double and is printed with trailing zeros.
// Hexadecimal text with too many significant digits reads as 0, but leading zeros do not count. A
// number ends where its notation ends, so "1abc" is 1 and then abc, while the second point in
// "1.2.3" belongs to the run and spoils it.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TokenizerTable,
    testing::Values(TokenCase{"0x1F", "#31"}, TokenCase{"0X1f", "#31"}, TokenCase{"0x", "#0"},
                    TokenCase{"0xFFFFFFFFFFFFFFFF", "#18446744073709552000"},  // 2^64
                    TokenCase{"0x1FFFFFFFFFFFFFFFF", "#0"}, TokenCase{"0x00000000000000001", "#1"},
                    TokenCase{"0xG", "#0 G"}, TokenCase{"1e5", "#100000"}, TokenCase{"2.5E-1", "#0.25"},
                    TokenCase{"1e", "#1 e"}, TokenCase{"1e+x", "#1 e + x"}, TokenCase{"5.", "#5"},
                    TokenCase{".5", "#0.5"}, TokenCase{"1.2.3", "#0"}, TokenCase{"1abc", "#1 abc"},
                    TokenCase{"1.e2", "#100"}, TokenCase{"1e-999", "#0"}, TokenCase{"a.b", "a . b"},
                    TokenCase{"007", "#7"}));

// Unterminated literals still give a token. A lone backslash at the end stays in the string,
// whereas one before another character is dropped unless it forms \n, \r or \t. Strings may
// contain line breaks.
INSTANTIATE_TEST_SUITE_P(
    Literals, TokenizerTable,
    testing::Values(TokenCase{"'A'", "#65"}, TokenCase{R"('\n')", "#10"}, TokenCase{"''", "#0"},
                    TokenCase{"'ab'", "#97"}, TokenCase{"'\xE2\x82\xAC'", "#8364"},
                    TokenCase{"C'0,128,255'", "#0"}, TokenCase{"D'2024.01.01 10:00'", "#0"},
                    TokenCase{"C'1,2", "#0"}, TokenCase{"C", "C"}, TokenCase{"Cx", "Cx"},
                    TokenCase{"clrRed C'0,0,0' x", "clrRed #0 x"}, TokenCase{R"("a\"b")", "\"a\"b\""},
                    TokenCase{R"("x\ty\\")", "\"x\ty\\\""}, TokenCase{"\"a\\\xC3\xA9\"", "\"a\xC3\xA9\""},
                    TokenCase{"\"line\nbreak\"", "\"line\nbreak\""}, TokenCase{"\"open", "\"open\""},
                    TokenCase{"\"a\\", "\"a\\\""}, TokenCase{"\"a\" \"b\"", "\"a\" \"b\""}));

INSTANTIATE_TEST_SUITE_P(
    Skipped, TokenizerTable,
    testing::Values(TokenCase{"", ""}, TokenCase{" \t\r\n\f", ""}, TokenCase{"/* a */ b // c\nd", "b d"},
                    TokenCase{"/*/ x */ y", "y"}, TokenCase{"/* open", ""}, TokenCase{"// only", ""},
                    TokenCase{"a /* x */ /b", "a / b"}, TokenCase{"\xE2\x82\xAC @ $ ` \\ \v x", "x"},
                    TokenCase{"\xFF x", "x"}));

struct SpanCase {
  std::string text;
  std::vector<ByteSpan> spans;  // Eof's included
};

class TokenizerSpans : public testing::TestWithParam<SpanCase> {};

TEST_P(TokenizerSpans, AreByteOffsets) {
  const SpanCase& c = GetParam();
  std::vector<ByteSpan> spans;
  for (const Mql5Token& t : tokenize(c.text, 0, c.text.size())) spans.push_back(t.span);
  // Equal counts are needed before the loop indexes both lists.
  ASSERT_EQ(spans.size(), c.spans.size()) << c.text;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(spans[i].start, c.spans[i].start) << c.text << " token " << i;
    EXPECT_EQ(spans[i].end, c.spans[i].end) << c.text << " token " << i;
  }
}

// In the third row the skipped bytes are 1 to 3 for the euro sign, 4 for the at sign and 5 for the
// backslash, which puts b at 6. The span of a string includes its quotes: 4 bytes for one letter
// of 2 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizerSpans,
    testing::Values(SpanCase{"", {{0, 0}}}, SpanCase{"0x", {{0, 2}, {2, 2}}},
                    // The euro sign (3 bytes), the at sign and the backslash leave no token but keep offsets.
                    SpanCase{"a\xE2\x82\xAC@\\b", {{0, 1}, {6, 7}, {7, 7}}},
                    SpanCase{"\"\xC3\xA9\" x", {{0, 4}, {5, 6}, {6, 6}}},
                    SpanCase{"C'0,128,255';", {{0, 12}, {12, 13}, {13, 13}}},
                    SpanCase{"x >>= 1e+5;", {{0, 1}, {2, 5}, {6, 10}, {10, 11}, {11, 11}}}));

TEST(Tokenizer, ARangeGivesOffsetsInTheWholeText) {
  const std::string text = "#define PERIOD 14 // bars\nx";
  // Byte 14 is the space after PERIOD and byte 25 is the line feed, so the range holds " 14 //
  // bars". The comment ends with the range, and x is not reached.
  const std::vector<Mql5Token> tokens = tokenize(text, 14, 25);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].kind, TokenKind::Number);
  EXPECT_EQ(tokens[0].number, 14);
  EXPECT_EQ(tokens[0].span, (ByteSpan{15, 17}));
  EXPECT_EQ(tokens[1].kind, TokenKind::Eof);
  EXPECT_EQ(tokens[1].span, (ByteSpan{25, 25}));
  // The range ends a literal and an identifier: neither reads past it.
  const std::vector<Mql5Token> cut = tokenize("\"abc\" C'1'", 0, 7);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[0].text, "abc");
  EXPECT_EQ(cut[1].kind, TokenKind::Ident);
  EXPECT_EQ(cut[1].text, "C");
  EXPECT_EQ(cut[2].span, (ByteSpan{7, 7}));
}

TEST(Tokenizer, ARangeOutsideTheTextIsClamped) {
  const std::vector<Mql5Token> past = tokenize("ab", 1, 9);
  ASSERT_EQ(past.size(), 2u);
  EXPECT_EQ(past[0].text, "b");
  EXPECT_EQ(past[1].span, (ByteSpan{2, 2}));
  // The end is applied first and leaves "a"; the start is then pulled back from 2 to 1, so Eof
  // alone remains.
  const std::vector<Mql5Token> reversed = tokenize("abc", 2, 1);
  ASSERT_EQ(reversed.size(), 1u);
  EXPECT_EQ(reversed[0].span, (ByteSpan{1, 1}));
}

// The second number has an exponent that would fit by itself; its five integer digits lift it to
// 1e309, above the largest double.
TEST(Tokenizer, ADecimalTooLargeForADoubleIsInfinite) {
  const std::vector<Mql5Token> tokens = tokenize("1e999 10000e305", 0, 15);
  EXPECT_TRUE(std::isinf(tokens[0].number));
  EXPECT_TRUE(std::isinf(tokens[1].number));
}

}  // namespace
}  // namespace velmar::mql5
