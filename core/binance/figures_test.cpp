/*
 * Checks the readers of figures and times against tables of texts and JSON values. The first test
 * compares the returned optional, so accepted texts must give the exact double and refused ones
 * nullopt. The second parses one JSON array and feeds its elements to read_figure and read_i64,
 * since the same number can be a figure but not a time.
 */
#include "binance/figures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/json_reader.hpp"

namespace velmar::binance {
namespace {

TEST(DecimalText, ReadsExactlyOneDecimalNumberAndNothingElse) {
  struct Case {
    std::string_view text;
    std::optional<double> value;
  };
  // The limits of a double are covered at both ends: 4.9e-324 is the smallest value above zero,
  // and 1.7976931348623159e308 rounds past the largest one.
  const Case cases[] = {
      {"42283.58000000", 42283.58},
      {"1.5E3", 1500.0},
      {"1.5e+3", 1500.0},
      {"-2.5e-1", -0.25},
      {"+7", 7.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"0.00000000", 0.0},
      {"-12", -12.0},
      {"0.1", 0.1},
      {"1e-400", 0.0},  // rounds to zero and passes
      {"4.9e-324", 4.9e-324},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      // Refused: nothing but the number, no blanks, no words, nothing beyond the largest float.
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"NaN", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-Infinity", std::nullopt},
      {"1e400", std::nullopt},
      {"1.7976931348623159e308", std::nullopt},
      {".", std::nullopt},
      {"+", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1e", std::nullopt},
      {"e5", std::nullopt},
      {"1e+", std::nullopt},
      {"0x10", std::nullopt},
      {"1,5", std::nullopt},
      {"--1", std::nullopt},
      {"1_000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_decimal_text(c.text), c.value) << '"' << c.text << '"';
  // -0.0 equals 0.0, so the table could not show a lost sign.
  EXPECT_TRUE(std::signbit(*read_decimal_text("-1e-400")));
}

TEST(DecimalText, FiguresAreNumbersOrDecimalTextsAndTimesAreIntegers) {
  // Element 10 is the unsigned 64-bit maximum; elements 11 to 13 are the signed maximum, the value
  // one above it and the signed minimum.
  const auto v = *support::parse_json(R"([1, -2, 2.5, 1e3, "3.25", null, true, [], {}, "", 18446744073709551615,
                                        9223372036854775807, 9223372036854775808, -9223372036854775808])");
  EXPECT_EQ(read_figure(v[0]), 1.0);
  EXPECT_EQ(read_figure(v[1]), -2.0);
  EXPECT_EQ(read_figure(v[2]), 2.5);
  EXPECT_EQ(read_figure(v[3]), 1000.0);
  EXPECT_EQ(read_figure(v[4]), 3.25);
  for (int i : {5, 6, 7, 8, 9}) EXPECT_EQ(read_figure(v[i]), std::nullopt) << v[i].dump();
  EXPECT_EQ(read_figure(v[10]), 18446744073709551615.0);

  EXPECT_EQ(read_i64(v[0]), 1);
  EXPECT_EQ(read_i64(v[1]), -2);
  EXPECT_EQ(read_i64(v[3]), std::nullopt);  // an exponent makes it a float
  EXPECT_EQ(read_i64(v[4]), std::nullopt);
  EXPECT_EQ(read_i64(v[11]), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(read_i64(v[12]), std::nullopt);
  EXPECT_EQ(read_i64(v[13]), std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace velmar::binance
