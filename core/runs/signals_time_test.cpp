#include "runs/signals_time.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar::runs {
namespace {

// Bytes that are not UTF-8 are no time, and never white space to trim.
TEST(SignalsTime, IllFormedBytesAreNotATime) {
  const std::string cases[] = {
      "\xA9",                    // 0xA9 & 0x1F would be U+0009
      "\xC2",                    // a lead byte cut short
      "\xE3\x80",                // U+3000 cut short
      "1709251200000\xA9",
      "\xC2\x85" "2024-03-01\x85",
      "2024-03-01 \xE2\x80",
  };
  for (const std::string& text : cases) EXPECT_EQ(parse_signals_time(text), std::nullopt) << text;
  EXPECT_EQ(parse_signals_time("\xC2\x85" "2024-03-01\xE3\x80\x80"), 1'709'251'200'000);
}

}  // namespace
}  // namespace velmar::runs
