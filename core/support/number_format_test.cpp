#include "support/number_format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace velmar::support {
namespace {

TEST(NumberFormat, PlainShortestDecimal) {
  struct Case { double v; const char* text; };
  const Case cases[] = {
      {1, "1"},           {100000, "100000"},     {0.5, "0.5"},         {0.000001, "0.000001"},
      {-1000000, "-1000000"}, {0.1, "0.1"},       {14.5, "14.5"},       {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"}, {0.0, "0"},         {-0.0, "0"},          {123.456, "123.456"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_plain(c.v), c.text) << c.v;
}

TEST(NumberFormat, Grouped) {
  EXPECT_EQ(format_grouped(0), "0");
  EXPECT_EQ(format_grouped(999), "999");
  EXPECT_EQ(format_grouped(1000), "1,000");
  EXPECT_EQ(format_grouped(100000), "100,000");
  EXPECT_EQ(format_grouped(1234567), "1,234,567");
  EXPECT_EQ(format_grouped(-4320), "-4,320");
  EXPECT_EQ(format_grouped(std::numeric_limits<std::int64_t>::min()), "-9,223,372,036,854,775,808");
}

}  // namespace
}  // namespace velmar::support
