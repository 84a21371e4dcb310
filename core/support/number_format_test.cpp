/*
 * Checks the number texts in two ways: tables of chosen values with their expected strings, and
 * long sweeps with std::to_chars as the reference. The sweeps build doubles around powers of two
 * and ten, or at random, and pass both signs or one picked at random to forms_match_to_chars,
 * which compares the digits, both JSON forms and, for smaller values, the plain form.
 * json_float_from_to_chars rearranges the library's output into the JSON layout, so the expected
 * text does not come from the code under test.
 */
#include "support/number_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

namespace velmar::support {
namespace {

TEST(NumberFormat, PlainShortestDecimal) {
  struct Case { double v; const char* text; };
  // For 1.5e-7 the digits are "15" and the exponent -7, so six zeros follow "0." before them.
  // Negative zero loses its sign here, unlike in the JSON form.
  const Case cases[] = {
      {1, "1"},           {100000, "100000"},     {0.5, "0.5"},         {0.000001, "0.000001"},
      {-1000000, "-1000000"}, {0.1, "0.1"},       {14.5, "14.5"},       {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"}, {0.0, "0"},         {-0.0, "0"},          {123.456, "123.456"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_plain(c.v), c.text) << c.v;
}

// Boundaries of the float forms: subnormals, powers of two (whose lower neighbour is nearer), the
// ends of the plain range, whole numbers past 2^53, and exact ties between two shortest candidates.
TEST(NumberFormat, ShortestDigitsAndJsonFormsOfEdgeValues) {
  struct Case { double v; const char* digits; int exponent; const char* json; };
  // The exponent is the power of ten of the first digit, so 0.1 is "1" with -1. Doubles near 2^50
  // lie 0.25 apart: 1125899906842624.25 is equally near the candidates ending in .2 and .3, and
  // the even last digit is expected; .75 likewise gives .8.
  const Case cases[] = {
      {5e-324, "5", -324, "5e-324"},
      {1e-323, "1", -323, "1e-323"},
      {1.5e-323, "15", -323, "1.5e-323"},
      {std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}), "2225073858507201", -308, "2.225073858507201e-308"},
      {std::numeric_limits<double>::min(), "22250738585072014", -308, "2.2250738585072014e-308"},
      {std::bit_cast<double>(std::uint64_t{0x0010000000000001}), "2225073858507202", -308, "2.225073858507202e-308"},
      {4.450147717014403e-308, "4450147717014403", -308, "4.450147717014403e-308"},
      {std::numeric_limits<double>::max(), "17976931348623157", 308, "1.7976931348623157e+308"},
      {0x1p1023, "898846567431158", 307, "8.98846567431158e+307"},
      {0x1p63, "9223372036854776", 18, "9.223372036854776e+18"},
      {9007199254740992.0, "9007199254740992", 15, "9007199254740992.0"},
      {9007199254740994.0, "9007199254740994", 15, "9007199254740994.0"},
      {9999999999999998.0, "9999999999999998", 15, "9999999999999998.0"},
      {1e16, "1", 16, "1e+16"},
      {0x1p54, "18014398509481984", 16, "1.8014398509481984e+16"},
      {1e15, "1", 15, "1000000000000000.0"},
      {1e22, "1", 22, "1e+22"},
      {1e23, "1", 23, "1e+23"},
      {8.41e21, "841", 21, "8.41e+21"},
      {1.2345678901234568e17, "12345678901234568", 17, "1.2345678901234568e+17"},
      {1e-5, "1", -5, "0.00001"},
      {std::nextafter(1e-5, 0.0), "9999999999999999", -6, "9.999999999999999e-6"},
      {std::nextafter(1e-5, 1.0), "10000000000000003", -5, "0.000010000000000000003"},
      {1e-6, "1", -6, "1e-6"},
      {0x1p-20, "95367431640625", -7, "9.5367431640625e-7"},
      {1125899906842624.25, "11258999068426242", 15, "1125899906842624.2"},
      {1125899906842624.75, "11258999068426248", 15, "1125899906842624.8"},
      {0.30000000000000004, "30000000000000004", -1, "0.30000000000000004"},
      {0.1, "1", -1, "0.1"},
      {2.5, "25", 0, "2.5"},
      {-14.25, "1425", 1, "-14.25"},
  };
  for (const auto& c : cases) {
    const ShortestDigits d = shortest_digits(c.v);
    EXPECT_EQ(d.digits, c.digits) << c.json;
    EXPECT_EQ(d.exponent, c.exponent) << c.json;
    EXPECT_EQ(d.negative, c.v < 0) << c.json;
    EXPECT_EQ(format_json_float(c.v), c.json);
  }
}

// std::to_chars' shortest forms, laid out as the JSON float rule says: fixed notation in the plain
// range (there the whole numbers are exact), else d.ddde±x without the exponent's leading zeros.
std::string json_float_from_to_chars(double v, bool plus_exponent) {
  // Negative zero compares equal to 0.0, so only signbit can tell the two apart.
  if (v == 0.0) return std::signbit(v) ? "-0.0" : "0.0";
  char buf[400];
  const double a = std::fabs(v);
  // The same limits as the exponent test -5 to 15 in write_json_float: the double just below 1e-5
  // has first digit 9 at 10^-6 and takes the exponent form.
  if (a >= 1e-5 && a < 1e16) {
    std::string s(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr);
    // Fixed notation gives a whole number no point, while the JSON form needs ".0" to stay a
    // float.
    return s.find('.') == std::string::npos ? s + ".0" : s;
  }
  std::string s(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr);
  const std::size_t e = s.find('e');
  // The library writes a sign and at least two exponent digits, as in "1.5e-07", so e + 2 steps
  // over the 'e' and the sign.
  std::string exponent = s.substr(e + 2);
  // "07" becomes "7"; the min keeps the last digit even if all of them were zeros.
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return s.substr(0, e) + "e" + (s[e + 1] == '-' ? "-" : plus_exponent ? "+" : "") + exponent;
}

// Every form of v (finite, nonzero) against std::to_chars; false after the first failure.
::testing::AssertionResult forms_match_to_chars(double v) {
  char sci[40];
  const std::string scientific(sci, std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr);
  const ShortestDecimal d = shortest_decimal(v);
  const std::string digits(d.digits, static_cast<std::size_t>(d.length));
  const std::size_t e = scientific.find('e');
  // The comparison counts as 1 for a negative value, which drops the minus: "-1.5e+00" leaves
  // "1.5".
  const std::string mantissa = scientific.substr(v < 0, e - (v < 0));
  if (mantissa != (digits.size() == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1)) ||
      d.exponent != std::atoi(scientific.c_str() + e + 1) || d.negative != (v < 0))
    return ::testing::AssertionFailure() << scientific << ": digits " << digits << " exponent " << d.exponent;

  const std::string json = format_json_float(v);
  if (json != json_float_from_to_chars(v, true)) return ::testing::AssertionFailure() << scientific << ": " << json;
  // Sixteen marker bytes follow the promised room. Stores past the end of the text are allowed up
  // to kJsonFloatRoom, so only a change in the markers is a failure.
  char room[kJsonFloatRoom + 16];
  std::memset(room, '#', sizeof room);
  write_json_float(v, room);
  if (std::string_view(room + kJsonFloatRoom, 16) != std::string(16, '#'))
    return ::testing::AssertionFailure() << scientific << ": written past the room";
  const std::string message_form = format_json_float(v, false);
  if (message_form != json_float_from_to_chars(v, false))
    return ::testing::AssertionFailure() << scientific << ": " << message_form;
  std::string appended;
  append_json_float(appended, v);
  if (appended != json) return ::testing::AssertionFailure() << scientific << ": appended " << appended;
  // From 2^53 on the two texts may differ: fixed to_chars writes the exact whole number, while
  // format_plain fills up the shortest digits with zeros. 1e23 would be 99999999999999991611392
  // against a 1 and 23 zeros.
  if (std::fabs(v) < 0x1p53) {
    // The smallest normal doubles need over 320 characters in fixed notation, hence the large
    // buffer.
    char fixed[400];
    const std::string plain(fixed, std::to_chars(fixed, fixed + sizeof fixed, v, std::chars_format::fixed).ptr);
    if (format_plain(v) != plain) return ::testing::AssertionFailure() << scientific << ": plain " << format_plain(v);
  }
  return ::testing::AssertionSuccess();
}

// Powers of two (a lower neighbour nearer than the upper one) and of ten, each with the doubles
// two either side of it, both signs.
TEST(NumberFormat, ShortestFormsMatchToCharsAroundPowers) {
  std::vector<double> powers;
  // From the smallest subnormal, 2^-1074, to the largest finite power of two.
  for (int e = -1074; e <= 1023; ++e) powers.push_back(std::ldexp(1.0, e));
  // Powers of ten are parsed from text, since computing them could land on a neighbouring double.
  // 1e-323 is the lowest that does not round to zero.
  for (int k = -323; k <= 308; ++k) powers.push_back(std::strtod(("1e" + std::to_string(k)).c_str(), nullptr));
  for (double p : powers) {
    const auto bits = std::bit_cast<std::uint64_t>(p);
    // Adjacent bit patterns are adjacent doubles. For 2^-1074 the pattern is 1, so bits - 2 wraps
    // to the top of the range; the loop must therefore end on != and not on <, which would stop it
    // at once.
    for (std::uint64_t b = bits - 2; b != bits + 3; ++b) {
      const double v = std::bit_cast<double>(b);
      // Drops the zero and the wrapped NaN pattern met next to the smallest subnormals.
      if (v == 0.0 || !std::isfinite(v)) continue;
      ASSERT_TRUE(forms_match_to_chars(v));
      ASSERT_TRUE(forms_match_to_chars(-v));
    }
  }
}

// Random bit patterns, values spread over [1e-6, 1e17) and short decimals as read, both signs.
TEST(NumberFormat, ShortestFormsMatchToCharsOnRandomValues) {
  // The fixed seed lets a failing value come up again on the next run.
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> log10_of(-6.0, 17.0);
  int checked = 0;
  for (int i = 0; i < 300'000; ++i) {
    double v;
    switch (i % 3) {
      // Raw patterns reach the whole exponent range, and also give a few infinities and NaNs,
      // which are skipped below.
      case 0: v = std::bit_cast<double>(rng()); break;
      // A uniform logarithm gives each power of ten an equal share, so both ends of the plain
      // range are well covered.
      case 1: v = std::pow(10.0, log10_of(rng)); break;
      default: {
        char text[40];
        const auto mantissa = static_cast<unsigned long long>(rng() % 100'000'000);
        const int exponent = static_cast<int>(rng() % 40) - 20;
        std::snprintf(text, sizeof text, "%llue%d", mantissa, exponent);
        v = std::strtod(text, nullptr);
      }
    }
    if (!std::isfinite(v) || v == 0.0) continue;
    ++checked;
    ASSERT_TRUE(forms_match_to_chars(rng() & 1 ? -v : v));
  }
  // Guards against a pass with hardly any values compared; only zeros and non-finite patterns may
  // be missing from the 300,000.
  EXPECT_GT(checked, 250'000);
}

TEST(NumberFormat, Grouped) {
  EXPECT_EQ(format_grouped(0), "0");
  EXPECT_EQ(format_grouped(999), "999");
  EXPECT_EQ(format_grouped(1000), "1,000");
  EXPECT_EQ(format_grouped(100000), "100,000");
  // Seven digits leave a leading group of 7 % 3 = 1, so commas fall before digits 1 and 4, counted
  // from 0.
  EXPECT_EQ(format_grouped(1234567), "1,234,567");
  EXPECT_EQ(format_grouped(-4320), "-4,320");
  // The minimum has no positive counterpart in int64_t, so its magnitude must be formed as an
  // unsigned number.
  EXPECT_EQ(format_grouped(std::numeric_limits<std::int64_t>::min()), "-9,223,372,036,854,775,808");
}

}  // namespace
}  // namespace velmar::support
