#include "mcp/internal/text.hpp"

#include <gtest/gtest.h>

namespace velmar::mcp::internal {
namespace {

TEST(TextTest, RecognisesWellFormedUtf8) {
  const std::vector<std::pair<std::string, bool>> rows = {
      {"", true},          {"plain", true},         {"\xc3\xa9", true},       {"\xe2\x86\x92", true},
      {"\xf0\x9f\x98\x80", true}, {"\xf4\x8f\xbf\xbf", true}, {"\xff", false},   {"\xc3", false},
      {"\xc0\xaf", false}, {"\xe0\x80\xaf", false}, {"\xed\xa0\x80", false},  {"\xf4\x90\x80\x80", false},
      {"\x80", false},     {"a\xe2\x86", false},
  };
  for (const auto& [bytes, valid] : rows) EXPECT_EQ(is_utf8(bytes), valid) << bytes;
}

TEST(TextTest, TrimsUnicodeWhiteSpaceOnly) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {" \t\r\n x \x0b\x0c", "x"},
      {"\xc2\xa0\xe2\x80\x80x y\xe3\x80\x80\xc2\x85", "x y"},
      {"\xe2\x80\x8bx", "\xe2\x80\x8bx"},  // zero-width space is not White_Space
      {"\xef\xbb\xbf{}", "\xef\xbb\xbf{}"},
      {" \xc2\xa0 ", ""},
      {"\xc3\xa9", "\xc3\xa9"},
  };
  for (const auto& [text, trimmed] : rows) EXPECT_EQ(trim_unicode_space(text), trimmed) << text;
}

}  // namespace
}  // namespace velmar::mcp::internal
