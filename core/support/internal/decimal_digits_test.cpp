/*
 * Checks the digit writers against std::to_string and hand-written texts. The first test feeds the
 * count from decimal_length into write_decimal_digits; the other two turn the packed words of
 * eight_digits and seventeen_digits back into text through bytes_of, which relies on the first
 * digit lying in the lowest byte.
 */
#include "support/internal/decimal_digits.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace velmar::support::internal {
namespace {

// Lengths and digits at every power of ten and its neighbours, and u64 max over each power.
TEST(DecimalDigits, LengthsAndDigitsAtPowersOfTen) {
  std::uint64_t p = 1;
  for (int k = 0; k < 20; ++k, p *= 10) {
    // At k = 0, p - 1 is 0, which must count as one digit; at k = 19 the quotient is 1.
    for (std::uint64_t v : {p - 1, p, p + 1, std::numeric_limits<std::uint64_t>::max() / p}) {
      const std::string expected = std::to_string(v);
      char buf[24] = {};
      const int n = decimal_length(v);
      // The writer fills backwards from buf + n, so a wrong count must stop the test before it
      // writes.
      ASSERT_EQ(n, static_cast<int>(expected.size())) << expected;
      write_decimal_digits(v, n, buf);
      EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), expected);
    }
  }
}

std::string bytes_of(std::uint64_t word) {
  char text[8];
  std::memcpy(text, &word, 8);
  return std::string(text, 8);
}

// The lane arithmetic of eight_digits on a spread of values with every digit at each place.
TEST(DecimalDigits, EightDigitsInLanes) {
  for (std::uint32_t v = 0; v < 100'000'000; v += 9'973) {
    std::string expected = std::to_string(v);
    expected.insert(0, 8 - expected.size(), '0');
    ASSERT_EQ(bytes_of(eight_digits(v)), expected);
  }
  for (std::uint32_t v : {0u, 9u, 10u, 99u, 100u, 9'999u, 10'000u, 99'999'999u, 12'345'678u, 90'000'009u})
    EXPECT_EQ(std::stoul(bytes_of(eight_digits(v))), v);
}

TEST(DecimalDigits, SeventeenDigitsAndTheirTrailingZeros) {
  struct Case { std::uint64_t v; const char* text; int zeros; };
  // 40512000000000000 splits into 4, 05120000 and 00000000: the last eight are all zeros, so the
  // count is 8 + 4 = 12.
  const Case cases[] = {
      {10'000'000'000'000'000, "10000000000000000", 16}, {12'345'678'901'234'567, "12345678901234567", 0},
      {40'512'000'000'000'000, "40512000000000000", 12}, {99'999'999'900'000'000, "99999999900000000", 8},
      {10'000'000'100'000'000, "10000000100000000", 8},  {10'000'000'010'000'000, "10000000010000000", 7},
      {99'999'999'999'999'999, "99999999999999999", 0},
  };
  for (const auto& c : cases) {
    const SeventeenDigits d = seventeen_digits(c.v);
    EXPECT_EQ(d.first + bytes_of(d.rest_low) + bytes_of(d.rest_high), c.text);
    EXPECT_EQ(d.trailing_zeros, c.zeros) << c.text;
  }
}

}  // namespace
}  // namespace velmar::support::internal
