/*
 * Pins down which texts the JSON wrapper accepts and the exact bytes it writes, since other code
 * may depend on either.
 */
#include "mcp/internal/json_io.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace velmar::mcp::internal {
namespace {

TEST(JsonIoTest, ParsesOneValueWithinTheDepthLimit) {
  EXPECT_TRUE(parse_json(std::string(128, '[') + std::string(128, ']')).has_value());
  EXPECT_FALSE(parse_json(std::string(129, '[') + std::string(129, ']')).has_value());
  // A million open brackets must be refused by the depth limit, not by running out of stack.
  EXPECT_FALSE(parse_json(std::string(1000000, '[')).has_value());
  EXPECT_EQ(parse_json(" {\"a\":1,\"a\":2}\n\t"), nlohmann::json({{"a", 2}}));
  // Duplicates are refused in nested objects too, but the same key in two different objects, as in
  // the next line, is no duplicate.
  EXPECT_FALSE(parse_json(R"({"a":{"b":1,"b":2}})", DuplicateKeys::refused).has_value());
  EXPECT_TRUE(parse_json(R"({"a":{"b":1},"b":{"b":2}})", DuplicateKeys::refused).has_value());
  for (const std::string bad : {"", "1 2", "{}x", "[1,]", "NaN", "{\"a\":1}//", "'a'", "\xef\xbb\xbf{}", "[1e400]",
                                "{\"a\":-1e999}"}) {
    EXPECT_FALSE(parse_json(bad).has_value()) << bad;
  }
}

TEST(JsonIoTest, WritesCompactPrettyAndOrderedForms) {
  // The keys are given as b, a to show that output is sorted, unlike the ordered record below.
  const nlohmann::json value = {{"b", {1, "é"}}, {"a", nlohmann::json::object()}};
  EXPECT_EQ(*compact_json(value), "{\"a\":{},\"b\":[1,\"é\"]}");
  EXPECT_EQ(*json_line(value), "{\"a\":{},\"b\":[1,\"é\"]}\n");
  EXPECT_EQ(*pretty_json(value), "{\n  \"a\": {},\n  \"b\": [\n    1,\n    \"é\"\n  ]\n}");
  EXPECT_EQ(*ordered_record_json({{"z", 1}, {"a", "\"q\""}}), R"({"z":1,"a":"\"q\""})");
  EXPECT_EQ(*compact_json(nlohmann::json::array({1.5e-7, 100.0, 1e16})), "[1.5e-7,100.0,1e+16]");
  // One value for each cause of failure: a number that is not finite and a string that is not
  // UTF-8.
  for (const nlohmann::json& unwritable : {nlohmann::json(std::nan("")), nlohmann::json({{"a", "\xff"}})}) {
    const auto text = compact_json(unwritable);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().code, "json_write");
  }
}

}  // namespace
}  // namespace velmar::mcp::internal
