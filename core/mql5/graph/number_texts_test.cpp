/*
 * Fixes the exact texts for numbers and timeframes and the outcomes of check_precision: accepted
 * as it is, accepted with a note, or refused. The values are chosen on both sides of each limit,
 * and results are compared exactly, without a tolerance.
 */
#include "mql5/graph/number_texts.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace velmar::mql5 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberTextsTest, NumbersAreWholeBelowTenToTheFifteenthAndShortestPlainDecimalsOtherwise) {
  // 999999999999999 and 1e15 lie on either side of the limit where the integer path ends, and both
  // must still read without decimals. 0.1 + 0.2 shows that the text keeps every digit needed to
  // get the same double back.
  const std::vector<std::pair<double, std::string>> cases = {
      {14, "14"},
      {-3, "-3"},
      {-0.0, "0"},
      {14.5, "14.5"},
      {0.02, "0.02"},
      {0.1 + 0.2, "0.30000000000000004"},
      {999999999999999, "999999999999999"},
      {1e15, "1000000000000000"},
      {-1e20, "-100000000000000000000"},
      {1e-7, "0.0000001"},
      {kNaN, "NaN"},
      {kInf, "inf"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(format_number(x), text) << x;
}

TEST(NumberTextsTest, TimeframesReadAsMetaTraderNamesThem) {
  // 59, 60 and 90 test the hour rule: below an hour, exactly one, and not a whole number of hours.
  // -60 becomes 4294967236 as an unsigned 32-bit number, which is past the month limit, so it
  // reads MN1.
  const std::vector<std::pair<TimeframeArg, std::string>> cases = {
      {TimeframeArg::chart(), "the chart timeframe"},
      {TimeframeArg::named("PERIOD_CURRENT"), "PERIOD_CURRENT"},
      {TimeframeArg::of_minutes(5), "M5"},
      {TimeframeArg::of_minutes(59), "M59"},
      {TimeframeArg::of_minutes(60), "H1"},
      {TimeframeArg::of_minutes(90), "M90"},
      {TimeframeArg::of_minutes(240), "H4"},
      {TimeframeArg::of_minutes(1440), "D1"},
      {TimeframeArg::of_minutes(2880), "D1"},
      {TimeframeArg::of_minutes(10080), "W1"},
      {TimeframeArg::of_minutes(43200), "MN1"},
      {TimeframeArg::of_minutes(0), "M0"},
      {TimeframeArg::of_minutes(-60), "MN1"},
  };
  for (const auto& [timeframe, name] : cases) EXPECT_EQ(timeframe_name(timeframe), name) << name;
}

TEST(NumberTextsTest, SettingsAreRoundedToSixDecimalsWithANoteWhenThatChangesThem) {
  struct Case {
    double x;
    double rounded;
    std::optional<std::string> note;
  };
  // -0.0000015 is -1.5 millionths, a half that goes away from zero to -2. 1e300 is still finite
  // when counted in millionths, so it passes through the rounding and must come back unchanged,
  // without a note.
  const std::vector<Case> cases = {
      {1.0000004, 1.0, "1.0000004 is rounded to 1, VELMAR's precision for factors."},
      {0.3333333333333333, 0.333333, "0.3333333333333333 is rounded to 0.333333, VELMAR's precision for factors."},
      {-0.0000015, -0.000002, "-0.0000015 is rounded to -0.000002, VELMAR's precision for factors."},
      {0.999, 0.999, std::nullopt},
      {0.0, 0.0, std::nullopt},
      {1e300, 1e300, std::nullopt},
  };
  for (const Case& c : cases) {
    const StepOutcome<PreciseNumber> checked = check_precision(c.x, "factors");
    ASSERT_TRUE(checked.has_value()) << c.x;
    EXPECT_EQ(checked->value, c.rounded) << c.x;
    EXPECT_EQ(checked->note, c.note) << c.x;
  }
}

TEST(NumberTextsTest, SettingsBelowThePrecisionOrWithoutAFiniteValueAreRefused) {
  // 0.4 millionths rounds to 0, which is refused, while the plain 0.0 in the test above is
  // accepted.
  EXPECT_EQ(
      check_precision(0.0000004, "amounts").error(),
      finding_new("A number too small for VELMAR", "0.0000004 is below VELMAR's precision of 0.000001 for amounts."));
  EXPECT_EQ(check_precision(-kInf, "amounts").error(),
            finding_new("A number VELMAR cannot store",
                        "The code works this number out as -inf, which is not a finite number. VELMAR's nodes take "
                        "finite numbers only."));
  EXPECT_EQ(check_precision(kNaN, "factors").error().title, "A number VELMAR cannot store");
}

}  // namespace
}  // namespace velmar::mql5
