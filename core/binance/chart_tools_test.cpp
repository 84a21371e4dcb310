/*
 * Exercises the candle check, the Heikin Ashi conversion, the CSV export and the time format that
 * the export uses. Expected errors are compared as whole text or by code, and expected candles
 * field by field with exact doubles. Inputs are chosen so that two rules compete or a limit is
 * just met, which pins down the order of the checks as well as their results.
 */
#include "binance/chart_tools.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "binance/utc_calendar.hpp"

namespace velmar::binance {
namespace {

constexpr std::int64_t kT0 = 1'704'067'200'000;  // 2024-01-01 00:00 UTC
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

LiveCandle candle(std::int64_t open_time, double o, double h, double l, double c, double volume = 1,
                  double quote_volume = 1) {
  // The 123 is a change_pct that matches no real move. If a conversion copied it instead of
  // computing its own, the comparisons below would fail.
  return {open_time, o, h, l, c, volume, quote_volume, 123};
}

// Gives "ok" or the error as "code: message", so one string comparison covers both.
std::string checked(std::vector<LiveCandle> candles) {
  auto r = check_chart_candles(candles);
  return r ? "ok" : r.error().display();
}

TEST(ChartCandles, TheCountThenEachCandlesValuesThenItsPlace) {
  const std::string bad = "bad_candle: A candle has impossible prices.";
  const std::string order = "time_alignment: Candles must go from oldest to newest, one per open time.";
  const LiveCandle good = candle(kT0, 10, 12, 9, 11);
  struct Case {
    std::vector<LiveCandle> candles;
    std::string result;
  };
  // Most bad rows break a single rule. Those with a good candle in front show that the check goes
  // past the first one, and the last row breaks two rules to show which is reported.
  const Case cases[] = {
      {{}, "ok"},
      {{good, candle(kT0 + 1, 10, 12, 9, 11, -5, -7)}, "ok"},  // volumes may be negative
      {{good, candle(kT0 + 1, 10, 12, 9, 11, 1, kNaN)}, bad},
      {{good, candle(kT0 + 1, 10, 12, 9, 11, std::numeric_limits<double>::infinity())}, bad},
      {{candle(kT0, 0, 12, 0, 11)}, bad},
      {{candle(kT0, 10, 12, 9, kNaN)}, bad},
      {{candle(kT0, 10, 10.5, 9, 11)}, bad},  // high below the close
      {{candle(kT0, 10, 12, 10.5, 11)}, bad},  // low above the open
      {{candle(kT0, -10, 12, -11, 11)}, bad},
      {{good, candle(kT0, 10, 12, 9, 11)}, order},
      {{good, candle(kT0 - 1, 10, 12, 9, 11)}, order},
      {{good, candle(kT0, 10, 10.5, 9, 11)}, bad},  // its own values come before its place
  };
  for (const Case& c : cases) EXPECT_EQ(checked(c.candles), c.result) << c.candles.size();

  std::vector<LiveCandle> many(kMaxChartCandles, good);
  // Open times one millisecond apart are enough to count as rising, so exactly kMaxChartCandles
  // candles pass and only the count is at its limit.
  for (std::size_t i = 0; i < many.size(); ++i) many[i].open_time = kT0 + static_cast<std::int64_t>(i);
  EXPECT_EQ(checked(many), "ok");
  many.push_back(candle(0, kNaN, kNaN, kNaN, kNaN));  // refused for the count before any candle is read
  EXPECT_EQ(checked(many), "size_limit: A chart sends at most 20000 candles.");
  // Both conversions hand back the check's own error instead of working on a part of the input.
  EXPECT_EQ(heikin_ashi(many).error().code, "size_limit");
  EXPECT_EQ(candles_csv("BTC", "USDT", many).error().code, "size_limit");
}

TEST(HeikinAshi, TheFirstCandleFromItselfAndEachLaterFromTheOneBefore) {
  auto ha = heikin_ashi(std::vector<LiveCandle>{candle(kT0, 10, 12, 9, 11, 3, 33), candle(kT0 + 60'000, 11, 13, 10, 12, 4, 48),
                                                candle(kT0 + 120'000, 12, 12.5, 8, 9)});
  ASSERT_TRUE(ha) << ha.error();
  ASSERT_EQ(ha->size(), 3u);
  // Close is (10 + 12 + 9 + 11) / 4 = 10.5 and open (10 + 11) / 2 = 10.5, so the change against
  // its own open is 0. Both volumes pass through unchanged.
  EXPECT_EQ((*ha)[0], (LiveCandle{kT0, 10.5, 12, 9, 10.5, 3, 33, 0}));
  // Open is the middle of the previous result, (10.5 + 10.5) / 2, not the source's 11. Close is 46
  // / 4 = 11.5, about 9.5 percent above the previous Heikin Ashi close.
  EXPECT_EQ((*ha)[1], (LiveCandle{kT0 + 60'000, 10.5, 13, 10, 11.5, 4, 48, (11.5 / 10.5 - 1) * 100}));
  // Open (10.5 + 11.5) / 2 = 11, close (12 + 12.5 + 8 + 9) / 4 = 10.375: the open lifts the high, not the low.
  EXPECT_EQ((*ha)[2], (LiveCandle{kT0 + 120'000, 11, 12.5, 8, 10.375, 1, 1, (10.375 / 11.5 - 1) * 100}));

  // No candles is a valid input and gives an empty list, not an error.
  auto empty = heikin_ashi(std::vector<LiveCandle>{});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(heikin_ashi(std::vector<LiveCandle>{candle(kT0, 10, 12, 9, 11), candle(kT0, 10, 12, 9, 11)}).error().code,
            "time_alignment");
}

TEST(HeikinAshi, PricesNearTheLargestFloatGiveFiniteCandles) {
  // Already 1e308 + 1e308 passes the largest double, about 1.8e308, so the plain averages would be
  // infinite here.
  auto ha = heikin_ashi(std::vector<LiveCandle>{candle(kT0, 1e308, 1e308, 1e308, 1e308),
                                                candle(kT0 + 60'000, 1.5e308, 1.7e308, 1e308, 1.6e308)});
  ASSERT_TRUE(ha) << ha.error();
  EXPECT_EQ((*ha)[0], (LiveCandle{kT0, 1e308, 1e308, 1e308, 1e308, 1, 1, 0}));
  // Each term is quartered before adding, in the order open, high, low, close. The comparison is
  // exact, so the expected value, about 1.45e308, has to round the same way.
  const double close = ((1.5e308 * 0.25 + 1.7e308 * 0.25) + 1e308 * 0.25) + 1.6e308 * 0.25;
  EXPECT_EQ((*ha)[1], (LiveCandle{kT0 + 60'000, 1e308, 1.7e308, 1e308, close, 1, 1, (close / 1e308 - 1) * 100}));
}

TEST(CandlesCsv, HeaderWordsIsoSecondsAndPlainNumbers) {
  // The first time carries 999 milliseconds, which the output cuts off rather than rounds up. The
  // values 0.0000001 and 1e21 must come out in full digits, without an exponent.
  auto csv = candles_csv("BTC", "USDT", std::vector<LiveCandle>{candle(1'700'000'000'999, 1, 2, 0.5, 1, 0, 12.5),
                                                                candle(kT0, 100.5, 42283.58, 0.0000001, 42283.58, 1e21, -0.1)});
  ASSERT_TRUE(csv) << csv.error();
  EXPECT_EQ(*csv,
            "open_time_utc,open,high,low,close,volume_btc,volume_usdt\n"
            "2023-11-14T22:13:20Z,1,2,0.5,1,0,12.5\n"
            "2024-01-01T00:00:00Z,100.5,42283.58,0.0000001,42283.58,1000000000000000000000,-0.1\n");

  struct Case {
    std::string_view base, quote, header;
  };
  // Separators and letters outside ASCII vanish, so "Ünï" leaves only "n". A name with nothing
  // left still gets its column, called "volume_".
  const Case headers[] = {
      {"1000-SATS", "usdt", "open_time_utc,open,high,low,close,volume_1000sats,volume_usdt\n"},
      {"--", "Ünï", "open_time_utc,open,high,low,close,volume_,volume_n\n"},
      {"", "", "open_time_utc,open,high,low,close,volume_,volume_\n"},
  };
  // Without candles the export is the header line alone.
  for (const Case& c : headers) EXPECT_EQ(candles_csv(c.base, c.quote, std::vector<LiveCandle>{}), c.header) << c.base;
}

TEST(CandlesCsv, OpenTimesAsUtcSecondsOrPlainMillisecondsFarOutside) {
  struct Case {
    std::int64_t millis;
    std::string_view text;
  };
  // Seconds are rounded down, so -1 belongs to the last second of 1969, where cutting towards zero
  // would give 1970. Years 1 to 9999 are written as dates, and one millisecond beyond either end
  // the plain number appears, down to the smallest 64-bit value.
  const Case cases[] = {
      {1'700'000'000'999, "2023-11-14T22:13:20Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {0, "1970-01-01T00:00:00Z"},
      {-62'135'596'800'000, "0001-01-01T00:00:00Z"},
      {253'402'300'799'999, "9999-12-31T23:59:59Z"},
      {253'402'300'800'000, "253402300800000"},
      {-62'135'596'800'001, "-62135596800001"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_utc_second(c.millis), c.text) << c.millis;
}

}  // namespace
}  // namespace velmar::binance
