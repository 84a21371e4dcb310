#include "app/dispatch/long_texts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/dispatch/args.hpp"
#include "support/json_reader.hpp"

namespace velmar::app {
namespace {

using ::testing::HasSubstr;

// A CSV body as the page's JSON.stringify writes it: rows apart by \n, a quoted field escaped.
std::string csv_body(std::size_t rows) {
  std::string out = R"(time,open,high,low,close\r\n)";
  for (std::size_t i = 0; i < rows; ++i) out += std::to_string(1'700'000'000 + i) + R"(,1.5,2,1,1.75,\"x\"\n)";
  return out;
}
const std::string kCsv = csv_body(200);
const std::string kLong(kLongTextBytes, 'a');

// The text `pattern` with each @ standing for the long CSV body and each ~ for kLongTextBytes bytes of 'a'.
std::string call_text(std::string_view pattern) {
  std::string out;
  for (char c : pattern) {
    if (c == '@') out += kCsv;
    else if (c == '~') out += kLong;
    else out.push_back(c);
  }
  return out;
}

struct Case {
  std::string_view pattern;
  bool split;  // whether the long text is read apart
};

// Every text reads as the strict reader reads it, split or not: the same value, or a refusal that
// names the strict reader's reason and place.
TEST(LongTexts, CallsReadAsTheStrictReaderReadsThem) {
  const Case cases[] = {
      {R"({"csv":"@","fileName":"btc.csv","spec":{"symbol":"BTC","n":[1,2,{"a":"b"}]}})", true},
      {R"(  {"spec":{"csv":"@"},"csv" : "@" , "x":null}  )", true},
      {R"({"a":"~","b":"~\/\b\f\t"})", true},
      {R"({"source":"~ é ✓ 𝄞"})", true},
      {R"({"csv":"~\\","n":1})", true},
      {R"({"csv":"\"~\\\"\\","n":1})", true},
      {R"({"a":"x\"y","csv":"~\\\\"})", true},
      {R"({"short":"abc","n":1})", false},
      {R"({"spec":{"csv":"@"}})", false},
      {R"(["@"])", false},
      {R"({"@":1})", false},
      {R"({"csv":"~\u0041"})", false},
      {R"({"c\u0073v":"~","csv":"~"})", false},
      {R"({"csv":"~","csv":"@"})", false},
      {R"({"csv":"@","csv":1})", false},
      // Not JSON: each is refused as the strict reader refuses it.
      {"{\"csv\":\"~\x01\"}", false},
      {"{\"csv\":\"~\xC3\"}", false},
      {"{\"csv\":\"~\xED\xA0\x80\"}", false},
      {R"({"csv":"~\x"})", false},
      {R"({"csv":"~)", false},
      {R"({"csv":"~\"})", false},
      {R"({"csv":"~\\\"})", false},
      {R"({"csv" "~"})", false},
      {R"({:"~"})", false},
      {R"({"csv":"~"} x)", false},
      // Refused at the NUL: what follows the object is never one of its keys.
      {std::string_view("{\"a\":\"~\"}\0{\"csv\":\"~\"}", 21), false},
      {R"({"csv":"~"]})", false},
      {R"({"csv":"~",})", false},
      {R"({"a":[1,"~"],"csv":"~")", false},
  };
  for (const Case& c : cases) {
    const std::string text = call_text(c.pattern);
    SCOPED_TRACE(c.pattern);
    const auto split = split_long_texts(text);
    const auto strict = support::parse_json(text);
    EXPECT_EQ(split.has_value() && strict.has_value(), c.split);
    const CallArguments read = read_call_arguments(text);
    if (strict) {
      EXPECT_EQ(read.value, *strict);
      EXPECT_EQ(read.unreadable, "");
    } else {
      EXPECT_THAT(read.unreadable, HasSubstr(strict.error().message));
      EXPECT_THAT(read.unreadable, HasSubstr("line " + std::to_string(strict.error().line) + " column " +
                                             std::to_string(strict.error().column)));
    }
  }
}

// A long text decoded in pieces, whatever falls at a cut (an escape, a run of backslashes, a
// character of several bytes, a fault): split where it splits in one piece, with the value the
// strict reader reads.
TEST(LongTexts, TextsDecodedInPiecesReadAsWhole) {
  const std::string_view inserts[] = {R"(\n)",  R"(\\)", R"(\\\")", R"(\\\\\n)", "é", "✓", "𝄞",
                                      "\xC3", "\x01", R"(\x)", R"(\u0041)", "\xED\xA0\x80"};
  for (const std::string_view insert : inserts) {
    for (std::size_t at = kLongTextBytes / 2 - 6; at <= kLongTextBytes / 2 + 6; ++at) {
      std::string body = kLong;
      body.insert(at, insert);
      const std::string text = R"({"csv":")" + body + R"(","n":1})";
      const auto strict = support::parse_json(text);
      const bool splits = split_long_texts_in_pieces(text, 1).has_value();
      EXPECT_TRUE(!splits || strict);
      for (std::size_t pieces : {2, 3, 5}) {
        SCOPED_TRACE(std::string(insert) + " at " + std::to_string(at) + " in " + std::to_string(pieces));
        const auto split = split_long_texts_in_pieces(text, pieces);
        ASSERT_EQ(split.has_value(), splits);
        if (split) {
          EXPECT_EQ(split->texts.at(0).second, strict->at("csv").get<std::string>());
        }
      }
    }
  }
}

TEST(LongTexts, ALongCsvDecodesAsWholeInAnyCountOfPieces) {
  const std::string text = call_text(R"({"csv":"@","fileName":"btc.csv"})");
  const auto whole = split_long_texts_in_pieces(text, 1);
  ASSERT_TRUE(whole);
  for (std::size_t pieces = 2; pieces <= 40; ++pieces) {
    const auto split = split_long_texts_in_pieces(text, pieces);
    ASSERT_TRUE(split) << pieces;
    EXPECT_EQ(split->rest, whole->rest);
    EXPECT_EQ(split->texts, whole->texts) << pieces;
  }
}

TEST(LongTexts, TheRestKeepsAnEmptyStringInEachLongTextsPlace) {
  const auto split = split_long_texts(call_text(R"({"csv":"@","fileName":"a.csv","sig":"~"})"));
  ASSERT_TRUE(split);
  EXPECT_EQ(split->rest, R"({"csv":"","fileName":"a.csv","sig":""})");
  ASSERT_EQ(split->texts.size(), 2U);
  EXPECT_EQ(split->texts[0].first, "csv");
  EXPECT_EQ(split->texts[0].second, support::parse_json('"' + kCsv + '"')->get<std::string>());
  EXPECT_THAT(split->texts[0].second, HasSubstr("\r\n1700000000,1.5,2,1,1.75,\"x\"\n"));
  EXPECT_EQ(split->texts[1].first, "sig");
  EXPECT_EQ(split->texts[1].second, kLong);
}

}  // namespace
}  // namespace velmar::app
