/*
 * Checks the strict reader from the outside: small texts go through parse_json or
 * parse_json_document, and the tests look at the resulting value types, the refusal messages and
 * the line and column where reading stopped. Accepted and refused input both count here, since
 * stored text must neither lose the kind of a number nor pass with something left over. The last
 * test goes the other way, from a path to a place in the text.
 */
#include "support/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar::support {
namespace {

TEST(StrictReader, IntegerAndFloatTokensStayApart) {
  // The long tokens sit on the edges of the integer types: 18446744073709551615 is the largest u64
  // and the next integer up becomes a float, while -9223372036854775808 is the smallest i64 and
  // still fits.
  auto v = parse_json(R"([5, -5, 3.0, 1e3, 18446744073709551615, 18446744073709551616, -9223372036854775808, -0, 0])");
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_TRUE((*v)[0].is_number_unsigned());
  EXPECT_TRUE((*v)[1].is_number_integer());
  EXPECT_EQ((*v)[1].get<std::int64_t>(), -5);
  EXPECT_TRUE((*v)[2].is_number_float());
  EXPECT_TRUE((*v)[3].is_number_float());
  EXPECT_TRUE((*v)[4].is_number_unsigned());
  EXPECT_TRUE((*v)[5].is_number_float());
  EXPECT_TRUE((*v)[6].is_number_integer());
  EXPECT_TRUE((*v)[7].is_number_float());  // the stored formats read -0 as -0.0
  EXPECT_TRUE(std::signbit((*v)[7].get<double>()));
  EXPECT_TRUE((*v)[8].is_number_unsigned());
}

struct Refusal {
  std::string text;
  ParseOptions options;
  std::string message;
  std::size_t line, column;
};

TEST(StrictReader, Refusals) {
  // Columns name the last byte read. In the duplicate key case the closing quote of the second key
  // is byte 10. Of the UTF-8 cases, C0 can never start a character and fails at once in column 2,
  // while ED is a legal first byte, so the fault shows only at A0 in column 3.
  const Refusal cases[] = {
      {R"({"a":1,"a":2})", {DuplicateKeys::refuse}, "duplicate key `a`", 1, 10},
      {"{\"a\":1}\n x", {}, "trailing characters", 2, 2},
      {"1 2", {}, "trailing characters", 1, 3},
      // The parser stops at a NUL byte: nothing after a value is read past it.
      {std::string("{\"a\":1}\0{\"b\":2}", 15), {}, "trailing characters", 1, 8},
      {std::string("{}\n\0", 4), {}, "trailing characters", 2, 1},
      {std::string("[1,\0]", 5), {}, "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal", 1, 4},
      {"\xEF\xBB\xBF{}", {}, "expected value", 1, 1},
      {"\"\xff\"", {}, "invalid unicode code point", 1, 2},
      {"\"\xC0\xAF\"", {}, "invalid unicode code point", 1, 2},
      {"\"\xED\xA0\x80\"", {}, "invalid unicode code point", 1, 3},
      // Faults inside the outer container are its own, not text after it.
      {"[\"\xff\"]", {}, "invalid unicode code point", 1, 3},
      {"{\"a\":[1,]}", {}, "syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal", 1, 9},
      {"{\"a\":1 \"b\":2}", {}, "syntax error while parsing object - unexpected string literal; expected '}'", 1, 10},
  };
  for (const auto& c : cases) {
    auto r = parse_json(c.text, c.options);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
    EXPECT_EQ(r.error().line, c.line) << c.text;
    EXPECT_EQ(r.error().column, c.column) << c.text;
  }
}

TEST(StrictReader, OtherSyntaxErrorsCarryAPlace) {
  // Exact messages are left open here; each text must fail with some message and a line of at
  // least 1, even the empty one, where no byte was read.
  for (std::string t : {"", "{", "[1,]", "{\"a\" 1}", "nul", "\"a\tb\"", "01", "NaN", "{'a':1}", "[1]x"}) {
    auto r = parse_json(t);
    ASSERT_FALSE(r) << t;
    EXPECT_GE(r.error().line, 1u) << t;
    EXPECT_FALSE(r.error().message.empty()) << t;
  }
}

TEST(StrictReader, DepthIsBounded) {
  std::string ok(128, '[');
  ok += std::string(128, ']');
  EXPECT_TRUE(parse_json(ok));
  // The bracket that opens level 129 is itself the refused byte, hence column 129; the closing
  // half is never reached.
  std::string deep(129, '[');
  deep += std::string(129, ']');
  auto r = parse_json(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
  EXPECT_EQ(r.error().column, 129u);
}

TEST(StrictReader, DuplicatesKeepLastOrRecorded) {
  auto v = parse_json(R"({"a":1,"a":{"b":2}})");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["a"]["b"], 2);
  // The key k stands in both objects of the array, but only the second object repeats it, so one
  // record is expected. Its object pointer must be the address of that element inside the returned
  // value, not of a copy made while parsing.
  auto d = parse_json_document(R"({"x":[{"k":1},{"k":1,"k":[3]}]})", {DuplicateKeys::record});
  ASSERT_TRUE(d);
  ASSERT_EQ(d->duplicates.size(), 1u);
  EXPECT_EQ(d->duplicates[0].key, "k");
  EXPECT_EQ(d->duplicates[0].object, &d->value["x"][1]);
  EXPECT_EQ(d->value["x"][1]["k"], Json::array({3}));
}

TEST(StrictReader, WhiteSpaceAroundIsFine) {
  auto v = parse_json(" \t\r\n{\"a\" : [ ] }\n\n ");
  ASSERT_TRUE(v);
  EXPECT_TRUE((*v)["a"].is_array());
}

TEST(StrictReader, LocateValueEnd) {
  std::string t = "{\"a\": [1, {\"b\": true}],\n \"c\": 5}";
  // The steps read as key a, index 1, key b. The returned offset lies just past the value, so the
  // four bytes before it spell true.
  JsonPath p{{false, 0, "a"}, {true, 1, {}}, {false, 0, "b"}};
  auto end = locate_value_end(t, p);
  EXPECT_EQ(t.substr(0, end).substr(end - 4), "true");
  // An empty path means the root, whose last byte is the closing brace: the eighth byte of the
  // second line, counting its leading space.
  auto pos = position_of(t, locate_value_end(t, {}));
  EXPECT_EQ(pos.line, 2u);
  EXPECT_EQ(pos.column, 8u);
}

}  // namespace
}  // namespace velmar::support
