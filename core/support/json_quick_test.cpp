/*
 * Checks that the entry points with a fast road give the same result as the full parsers behind
 * them, by reading each text both ways and comparing strings. shape() keeps number kinds apart and
 * strict_shape() extends it to failures, so one comparison covers value, kind, message and
 * position. Fixed lists hold texts the fast road must take or must leave, the depth limit is
 * checked at its edge, and seeded random texts fill the space between. The results look alike on
 * either road, so quick_parse_json is asked separately which texts were covered.
 */
#include "support/json_quick.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace velmar::support {
namespace {

// The value's text with each number's kind marked, so that 1, 1u and 1.0 differ.
std::string shape(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer: return "i" + v.dump();
    case Json::value_t::number_unsigned: return "u" + v.dump();
    case Json::value_t::number_float: return "f" + v.dump();
    case Json::value_t::discarded: return "discarded";
    case Json::value_t::array: {
      std::string out = "[";
      // Each item is followed by a comma, the last one too: [1,2.5] becomes "[u1,f2.5,]". Both
      // sides of a comparison go through here, so the extra comma does no harm.
      for (const Json& item : v) out += shape(item) + ",";
      return out + "]";
    }
    case Json::value_t::object: {
      std::string out = "{";
      for (const auto& [key, item] : v.items()) out += Json(key).dump() + ":" + shape(item) + ",";
      return out + "}";
    }
    default: return v.dump();
  }
}

// The false argument makes nlohmann return a discarded value instead of throwing, so invalid texts
// can be compared like valid ones.
std::string nlohmann_shape(std::string_view text) { return shape(Json::parse(text, nullptr, false)); }

// The strict reader's value or failure, as shape() writes values.
std::string strict_shape(const JsonResult<Json>& read) { return read ? shape(*read) : "error: " + read.error().text(); }
std::string strict_shape_of(std::string_view text) { return strict_shape(parse_json(text)); }

TEST(QuickJson, PlainTextReadsAsNlohmannReadsIt) {
  const char* texts[] = {
      R"({"openTimes":[1704067200000,1704070800000],"closes":[40000.5,-1e-3,2E+5,0.1],"quote":"USDT"})",
      R"([5, -5, 3.0, 1e3, 18446744073709551615, -9223372036854775808, -0, 0, -0.0, 5e-324, 1.7976931348623157e308])",
      " \t\r\n[ true , false , null , \"\" , { } , [ ] ] \n",
      R"({"a":1,"a":[2,3],"b":{"a":{"a":"x"}}})",
      "123", "\"text with spaces ~!@#$%^&*()\"", "-1.5e-7", "[[[[[[[[[[]]]]]]]]]]",
      R"(["sma",20])",
  };
  for (const char* text : texts) {
    std::optional<Json> quick = quick_parse_json(text);
    // Without this check a text that the fast road declined would still pass the later comparisons
    // through the full parser.
    ASSERT_TRUE(quick) << text;
    EXPECT_EQ(shape(*quick), nlohmann_shape(text)) << text;
    EXPECT_EQ(shape(parse_json_or_discarded(text)), nlohmann_shape(text)) << text;
    EXPECT_EQ(strict_shape(parse_json_quick(text)), strict_shape_of(text)) << text;
  }
}

TEST(QuickJson, EverythingElseIsLeftToNlohmann) {
  // The elements are std::string because one text holds a NUL byte and needs its explicit length
  // of 5. Several texts sit one step past a limit: 65 brackets against 64 levels,
  // 18446744073709551616 just above the unsigned 64-bit range, and -9223372036854775809 just below
  // the signed one.
  const std::string texts[] = {
      // Valid JSON outside the fast road.
      R"("tab\tescaped")", "\"\xC3\xA9t\xC3\xA9\"", "\xEF\xBB\xBF[1]", "18446744073709551616", "-9223372036854775809",
      "1e400", "-1e400", "1e-400", std::string(65, '[') + std::string(65, ']'),
      // Not JSON: nlohmann's discarded value.
      "", " ", "01", "1.", ".5", "+1", "-", "1e", "1e+", "[1,]", "[1 2]", "{\"a\" 1}", "{\"a\":}", "{a:1}", "{\"a\":1,}",
      "[1]x", "tru", "nul", "\"open", "\"ctrl\x01\"", std::string("[1,\0]", 5), "[1]/*c*/", "NaN", "Infinity",
  };
  for (const std::string& text : texts) {
    EXPECT_FALSE(quick_parse_json(text)) << text;
    EXPECT_EQ(shape(parse_json_or_discarded(text)), nlohmann_shape(text)) << text;
    EXPECT_EQ(strict_shape(parse_json_quick(text)), strict_shape_of(text)) << text;
  }
}

TEST(QuickJson, TheStrictRoadReadsMinusZeroAsAFloatAndStopsAt128Levels) {
  // The same "-0" differs by entry point: a float on the strict road, the integer 0 on the other.
  // A plain 0 is unsigned on both.
  EXPECT_EQ(strict_shape(parse_json_quick("[-0,0,-1]")), "[f-0.0,u0,i-1,]");
  EXPECT_EQ(shape(parse_json_or_discarded("[-0]")), "[i0,]");
  const std::string deepest = std::string(128, '[') + std::string(128, ']');
  // 128 levels are too deep for the fast road, so this success comes from parse_json at its own
  // limit.
  EXPECT_TRUE(parse_json_quick(deepest));
  const std::string deeper = std::string(129, '[') + std::string(129, ']');
  // The 129th bracket is the first one refused, and the column counts the characters read up to
  // and including it.
  EXPECT_EQ(strict_shape(parse_json_quick(deeper)), "error: recursion limit exceeded at line 1 column 129");
  // A body of brackets far past the limit stops at the limit, not at its end.
  const std::string brackets(50u << 20, '[');
  EXPECT_EQ(strict_shape(parse_json_quick(brackets)), "error: recursion limit exceeded at line 1 column 129");
}

// Random texts near JSON, most of them valid: whatever road a text takes, the value is nlohmann's.
TEST(QuickJson, RandomTextsGiveNlohmannsValue) {
  // The fixed seed repeats the same sequence of draws, so a failing text can be reproduced.
  std::mt19937_64 random(20261227);
  const std::string_view pieces[] = {"{", "}", "[", "]", ",", ":", " ", "\"k\"", "\"a b\"", "\"\\n\"", "\"\xC3\xA9\"",
                                     "0", "-0", "7", "-12", "3.25", "1e5", "-2.5E-3", "18446744073709551615", "99999999999999999999",
                                     "true", "false", "null", "01", ".", "e", "-", "\t"};
  auto token = [&] { return pieces[random() % std::size(pieces)]; };
  for (int round = 0; round < 20'000; ++round) {
    std::string text;
    // Joins 1 to 24 tokens with no regard for grammar, so neighbours can also merge into new
    // tokens, such as "7" and "e".
    for (std::size_t n = random() % 24 + 1; n > 0; --n) text += token();
    ASSERT_EQ(shape(parse_json_or_discarded(text)), nlohmann_shape(text)) << text;
    ASSERT_EQ(strict_shape(parse_json_quick(text)), strict_shape_of(text)) << text;
  }
  // Well-formed values built from the same pieces, so that the fast road is taken too.
  const std::string_view scalars[] = {"0", "-0", "7", "-12", "3.25", "1e5", "-2.5E-3", "true", "null", "\"k\"", "\"a b\""};
  std::size_t quick = 0;
  std::function<std::string(int)> value = [&](int depth) -> std::string {
    // Containers can open at depths 0 to 3 and depth 4 is always a scalar, which ends the
    // recursion and keeps the nesting far below the fast road's limit.
    switch (depth > 3 ? 0 : random() % 3) {
      case 0: return std::string(scalars[random() % std::size(scalars)]);
      case 1: {
        std::string out = "[";
        for (std::size_t n = random() % 4; n > 0; --n) out += value(depth + 1) + (n > 1 ? "," : "");
        return out + "]";
      }
      default: {
        std::string out = "{";
        // Up to three members draw their keys from "0", "1" and "2", so repeated keys are common
        // and the rule that the later value wins is tested too.
        for (std::size_t n = random() % 4; n > 0; --n) out += "\"" + std::to_string(random() % 3) + "\": " + value(depth + 1) + (n > 1 ? "," : "");
        return out + "}";
      }
    }
  };
  for (int round = 0; round < 5'000; ++round) {
    std::string text = value(0);
    quick += quick_parse_json(text).has_value();
    ASSERT_EQ(shape(parse_json_or_discarded(text)), nlohmann_shape(text)) << text;
    ASSERT_EQ(strict_shape(parse_json_quick(text)), strict_shape_of(text)) << text;
  }
  // Every generated text must take the fast road; a single fallback would lower the count while
  // the value comparisons still passed.
  EXPECT_EQ(quick, 5'000U);
}

}  // namespace
}  // namespace velmar::support
