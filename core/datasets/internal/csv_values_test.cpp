/*
 * Table-driven checks of the readers that turn CSV text into numbers and times. One test takes
 * timestamp texts with the value or refusal each must give, another pushes numbers past the range
 * of a double. Between them a test holds scan_plain_row against parse_decimal, so that a row gives
 * the same numbers whichever of the two ways it is read.
 */
#include "datasets/internal/csv_values.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "datasets/internal/plain_row.hpp"

namespace velmar::datasets::internal {
namespace {

TEST(ParseRfc3339Millis, ReadsFractionsAndOffsets) {
  const std::int64_t midnight = 1'704'067'200'000;  // 2024-01-01T00:00:00Z
  struct Case {
    const char* text;
    std::expected<std::int64_t, std::string_view> expected;
  };
  // The two refusals differ. A well-formed time that needs more than UTC milliseconds gets
  // kOnlyUtcMillis, such as .1234 with its 400 microseconds or the offset +05:30. Text that breaks
  // the form or names no real moment gets kExpectedRfc3339, such as hour 24, second 60, offset
  // +24:00 or 29 February 2023. The leap day case counts 31 + 29 = 60 days from midnight, less one
  // millisecond.
  const Case cases[] = {
      {"2024-01-01T00:00:00Z", midnight},
      {"2024-01-01T00:00:00.5Z", midnight + 500},
      {"2024-01-01T00:00:00.120Z", midnight + 120},
      {"2024-01-01T00:00:00.123000+00:00", midnight + 123},
      {"2024-01-01T00:00:00.1230000009Z", midnight + 123},  // digits after the ninth are ignored
      {"2024-02-29T23:59:59.999-00:00", midnight + 60LL * 86'400'000 - 1},
      {"2024-01-01T00:00:00.1234Z", std::unexpected(kOnlyUtcMillis)},
      {"2024-01-01T00:00:00+05:30", std::unexpected(kOnlyUtcMillis)},
      {"2024-01-01T00:00:00.Z", std::unexpected(kExpectedRfc3339)},
      {"2024-01-01T00:00:00+0000", std::unexpected(kExpectedRfc3339)},
      {"2024-01-01T00:00:00+24:00", std::unexpected(kExpectedRfc3339)},
      {"2024-01-01T24:00:00Z", std::unexpected(kExpectedRfc3339)},
      {"2024-01-01T23:59:60Z", std::unexpected(kExpectedRfc3339)},
      {"2023-02-29T00:00:00Z", std::unexpected(kExpectedRfc3339)},
      {"2024-1-01T00:00:00Z", std::unexpected(kExpectedRfc3339)},
      {"2024-01-01_00:00:00Z", std::unexpected(kExpectedRfc3339)},
      {"2024-01-01T00:00:00Z ", std::unexpected(kExpectedRfc3339)},
      {"", std::unexpected(kExpectedRfc3339)},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_rfc3339_millis(c.text), c.expected) << c.text;
}

// The fast road reads exactly the numbers the general reader reads, and leaves every other form to it.
TEST(ScanPlainRow, AgreesWithTheFieldReader) {
  const char* numbers[] = {"1",
                           "0.1",
                           "43210.12000000",
                           "1e-7",
                           "1E+300",
                           "-2.5",
                           "7.",
                           ".5",
                           "-0",
                           "inf",
                           "-Infinity",
                           "NaN",
                           "0.000123456789012345678901",
                           "98765432109876543210.123456789"};
  for (const char* n : numbers) {
    // The number stands in all five places, since the fifth must end at the line end and the other
    // four at a comma.
    const std::string row = std::string("0,") + n + "," + n + "," + n + "," + n + "," + n;
    // The tail shows that the length stops before the line end and that the next row is left
    // alone.
    const std::string text = row + "\r\nnext";
    auto plain = scan_plain_row(text);
    ASSERT_TRUE(plain.has_value()) << n;
    EXPECT_EQ(plain->length, row.size());
    EXPECT_EQ(plain->timestamp, "0");
    const double expected = *parse_decimal(n);
    // Bits are compared, not values: NaN is unequal to itself, and -0 equals 0, so == would fail
    // the one and miss a lost sign in the other.
    for (double v : plain->numbers)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(expected)) << n;
  }
  // Each row breaks one condition of the scanner, such as a quote, a space beside the timestamp, a
  // leading plus, a value out of range, or four or six numbers in place of five.
  const char* general[] = {"\"0\",1,1,1,1,1", " 0,1,1,1,1,1",     "0,1 ,1,1,1,1", "0,+1,1,1,1,1",
                           "0,1e400,1,1,1,1", "0,nan(1),1,1,1,1", "0,1,1,1,1",    "0,1,1,1,1,1,1",
                           "0,1,1,1,1,",      ",1,1,1,1,1",       "0,1,1,1,1,1x", "0,1,1,1,1,\"1\""};
  for (const char* row : general) EXPECT_FALSE(scan_plain_row(row).has_value()) << row;
}

// The size of the whole number decides, not its exponent alone: 12345e305 is 1.2345e309, above the
// largest double of about 1.8e308, while 123456e-330 is about 1.2e-325, under half the smallest
// one above zero. The exponent of twenty nines does not even fit 64 bits. A leading plus is read
// here, though scan_plain_row refuses it.
TEST(ParseDecimal, ReadsOutOfRangeValuesAsInfinityOrZero) {
  EXPECT_EQ(parse_decimal("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_decimal("-0.001e312"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_decimal("+1e-400"), 0.0);
  EXPECT_EQ(parse_decimal("123456e-330"), 0.0);
  EXPECT_EQ(parse_decimal("0.00001e-320"), 0.0);
  EXPECT_EQ(parse_decimal("12345e305"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_decimal("0.0001e99999999999999999999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_unix_millis("+3600000"), 3'600'000);
  EXPECT_EQ(parse_unix_millis("-60000"), -60'000);
}

}  // namespace
}  // namespace velmar::datasets::internal
