/*
 * Checks the hashing, hex decoding, random identifiers, clocks, poisonable lock and UTF-8 helpers
 * of the support library. The tests share no objects, so they can run alone and in any order.
 * Fixed answers are used where a function is deterministic, while random output is checked by its
 * form and by the absence of repeats. The text tests write non-ASCII input mostly as escaped
 * bytes, because many cases are deliberately ill-formed and could not be typed as characters.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/clock.hpp"
#include "support/digest.hpp"
#include "support/poisonable_mutex.hpp"
#include "support/random.hpp"
#include "support/text.hpp"

namespace velmar::support {
namespace {

TEST(Digest, Sha256KnownValues) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Splitting the message must not change its digest: "a" then "bc" hashes as "abc".
  Sha256 h;
  h.update("a");
  h.update("bc");
  EXPECT_EQ(h.finish_hex(), sha256_hex("abc"));
}

TEST(DecodeHex, PairsOfDigitsInEitherCase) {
  EXPECT_EQ(decode_hex(""), std::vector<std::uint8_t>{});
  EXPECT_EQ(decode_hex("00fFa9"), (std::vector<std::uint8_t>{0x00, 0xFF, 0xA9}));
  // An odd length, non-digits, a sign, blanks and the two bytes of a non-ASCII letter are refused
  // with nullopt, which differs from the empty vector that empty text gives.
  for (std::string_view bad : {"0", "0g", "+f", " 0", "0 ", "zz", "\xC3\xA9"}) EXPECT_EQ(decode_hex(bad), std::nullopt) << bad;
}

TEST(Random, UuidV4Form) {
  // Duplicates collapse in the set, so a size of 100 at the end means that no identifier came
  // twice.
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string u = uuid_v4();
    ASSERT_EQ(u.size(), 36u);
    EXPECT_EQ(u[8], '-');
    EXPECT_EQ(u[13], '-');
    EXPECT_EQ(u[14], '4');
    // The variant fixes the top two bits of this digit at binary 10, which leaves 8, 9, a or b.
    EXPECT_TRUE(u[19] == '8' || u[19] == '9' || u[19] == 'a' || u[19] == 'b');
    for (char c : u) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    EXPECT_TRUE(is_lowercase_uuid(u)) << u;
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 100u);
  const std::uint8_t zero[16] = {};
  // With zero input only the forced bits show: the version makes the third group 4000 and the
  // variant makes the fourth 8000.
  EXPECT_EQ(uuid_v4_from_bytes(std::span<const std::uint8_t, 16>(zero, 16)), "00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(random_token_hex(32).size(), 64u);
  // In turn: one character short, an uppercase digit, one character too many, and a text without
  // its first two hyphens.
  for (std::string_view not_one : {"00000000-0000-4000-8000-00000000000", "00000000-0000-4000-8000-00000000000A",
                                   "00000000-0000-4000-8000-0000000000000", "00000000000004000-8000-000000000000"})
    EXPECT_FALSE(is_lowercase_uuid(not_one)) << not_one;
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
  ManualClock c{1000};
  EXPECT_EQ(c.now_millis(), 1000);
  c.advance(500);
  EXPECT_EQ(c.now_millis(), 1500);
  SystemClock s;
  // The bound is a moment in November 2023 in milliseconds. A clock that counted seconds would
  // read about a thousand times less and fail.
  EXPECT_GT(s.now_millis(), 1'700'000'000'000);
}

TEST(PoisonableMutex, ExceptionPoisons) {
  PoisonableMutex<int> m{5};
  {
    // This guard is released by leaving the block normally, which must not poison the mutex.
    auto g = m.lock();
    EXPECT_FALSE(g.poisoned());
    *g = 6;
  }
  EXPECT_FALSE(m.is_poisoned());
  try {
    auto g = m.lock();
    *g = 7;
    // The throw destroys the guard during stack unwinding, and that is what marks the mutex as
    // poisoned.
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(m.is_poisoned());
  // A poisoned mutex can still be locked. The flag only reports the failure: the 7 stored before
  // the throw stays and is not rolled back to 6.
  auto g = m.lock();
  EXPECT_TRUE(g.poisoned());
  EXPECT_EQ(*g, 7);  // read through
}

TEST(PoisonableMutex, WithLockAnswersThePoisonedText) {
  PoisonableMutex<std::string> m{"a"};
  // The first callable works on the value, and the second supplies the answer once the mutex is
  // poisoned.
  auto ok = m.with_lock([](std::string& s) { return s + "b"; }, [] { return std::string("poisoned"); });
  EXPECT_EQ(ok, "ab");
  // The exception leaves with_lock as it is instead of turning into the fallback "p", and it
  // poisons the mutex, so the next call answers from its second callable.
  EXPECT_THROW(m.with_lock([](std::string&) -> std::string { throw 1; }, [] { return std::string("p"); }), int);
  EXPECT_EQ(m.with_lock([](std::string& s) { return s; }, [] { return std::string("poisoned"); }), "poisoned");
}

TEST(Text, Utf8Validation) {
  EXPECT_TRUE(is_valid_utf8("plain \xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80"));
  // In turn: a byte UTF-8 has no use for, two overlong forms, the surrogate U+D800, a value just
  // above U+10FFFF, a sequence cut short, and a stray byte that comes after the first eight-byte
  // step.
  for (std::string bad : {"\xff", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "abcdefghij\x80"})
    EXPECT_FALSE(is_valid_utf8(bad)) << bad.size();
  EXPECT_EQ(first_invalid_utf8("abcdefghij\x80"), 10u);
  EXPECT_EQ(sanitize_utf8("a\xffz"), "a\xEF\xBF\xBDz");
}

TEST(Text, WhiteSpaceTrimsAndControls) {
  EXPECT_EQ(trim_white_space("\xC2\xA0 BTC\t\xE3\x80\x80\n"), "BTC");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // ZWSP is not White_Space
  // The literal is split because a hex escape swallows following hex digits, and "a" is one.
  // U+2028 and U+0085 go from the ends, while the inner blank stays.
  EXPECT_EQ(trim_white_space("\xE2\x80\xA8" "a b\xC2\x85"), "a b");
  EXPECT_TRUE(has_control_character("a\x7f"));
  // U+009F is the last control character and U+00A0 the first code past the range, so this pair
  // fixes the upper bound.
  EXPECT_TRUE(has_control_character("a\xC2\x9F"));
  EXPECT_FALSE(has_control_character("a\xC2\xA0"));
  EXPECT_TRUE(has_control_character("a\tb"));
}

TEST(Text, IllFormedBytesDecodeAsReplacementOneByteAtATime) {
  struct Case {
    std::string text;
    std::vector<char32_t> scalars;
  };
  constexpr char32_t R = 0xFFFD;
  const Case cases[] = {
      {"\xA9", {R}},                              // a continuation byte as lead
      {"\xC2", {R}},                              // a lead byte at the end
      {"\xE2\x80", {R, R}},                       // a three-byte sequence cut short
      {"\xF0\x9F\x98", {R, R, R}},                // a four-byte sequence cut short
      {"\xC0\x80", {R, R}},                       // overlong
      {"\xED\xA0\x80", {R, R, R}},                // surrogate
      {"\xF4\x90\x80\x80", {R, R, R, R}},         // above U+10FFFF
      {"\xFF" "a", {R, 'a'}},
      {"\xC2\x85" "x\xE2\x80\x93\xF0\x9F\x98\x80", {0x85, 'x', 0x2013, 0x1F600}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    // The decoder moves i itself, so the loop has no step of its own. The assertion stops the test
    // if a sequence cut short carries i past the end.
    for (std::size_t i = 0; i < c.text.size();) {
      got.push_back(decode_utf8_at(c.text, i));
      ASSERT_LE(i, c.text.size());
    }
    EXPECT_EQ(got, c.scalars) << c.text.size();
  }
  // Every caller of the decoder stays inside the text and takes a stray byte for what it is.
  EXPECT_EQ(trim_white_space("\xA9"), "\xA9");
  EXPECT_EQ(trim_white_space("\t\xC2"), "\xC2");
  EXPECT_EQ(trim_white_space(" \x85"), "\x85");
  // The pair C2 85 is U+0085 and is trimmed, but the lone 85 after it is a stray byte and must
  // stay, although its value equals that code point.
  EXPECT_EQ(trim_white_space("\xC2\x85\x85 "), "\x85");
  EXPECT_FALSE(has_control_character("\xC2"));
  EXPECT_FALSE(has_control_character("\xA9"));
}

TEST(Text, CountsAndLowercase) {
  EXPECT_EQ(count_scalars("a\xC3\xA9\xF0\x9F\x98\x80"), 3u);
  // U+1F600 needs a surrogate pair, so the units are 1 + 1 + 2 = 4 against 3 scalars.
  EXPECT_EQ(count_utf16_units("a\xC3\xA9\xF0\x9F\x98\x80"), 4u);
  EXPECT_EQ(to_lower_unicode("\xC3\x89T\xC3\x89 Strategy"), "\xC3\xA9t\xC3\xA9 strategy");
  EXPECT_EQ(to_lower_unicode("\xCE\xA3\xCE\x91\xCE\xA3"), "\xCF\x83\xCE\xB1\xCF\x82");  // final sigma
  // Lowercasing can lengthen a text: two bytes become three here.
  EXPECT_EQ(to_lower_unicode("\xC4\xB0"), "i\xCC\x87");  // İ -> i + combining dot
}

}  // namespace
}  // namespace velmar::support
