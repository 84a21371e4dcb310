/*
 * Checks the timeframe texts, the grouping of an axis and the way back to the run's axis. Axes are
 * built by hand from market, which fixes all but the interval, and hours, which lists hourly open
 * times. Successful calls are unwrapped with value(), and refusals are mostly compared as whole
 * errors, so changing a message in the code breaks these tests.
 */
#include "composition/timeframe.hpp"

#include <gtest/gtest.h>

namespace velmar::composition {
namespace {

constexpr std::int64_t kDay = 1'700'006'400'000;  // a UTC midnight
constexpr std::int64_t kHour = 3'600'000;

MarketContext market(std::uint32_t interval) {
  return {"BTCUSDT", "exchange", "USD", "UTC", "24x7", "continuous", interval};
}

// Both ends are included: hours(0, 23) gives the 24 opens of one day.
std::vector<std::int64_t> hours(int from, int to) {
  std::vector<std::int64_t> out;
  for (int h = from; h <= to; ++h) out.push_back(kDay + h * kHour);
  return out;
}

TEST(Timeframe, LabelsAndParse) {
  // The first seven are the named timeframes. The rest take the largest unit that divides them:
  // 2700 is not whole hours, so "45m", and 90 is not whole minutes, so "90s".
  std::vector<std::pair<std::uint32_t, std::string>> labels = {
      {60, "1m"},      {300, "5m"},  {900, "15m"},  {1800, "30m"}, {3600, "1h"}, {14400, "4h"}, {86400, "1d"},
      {172'800, "2d"}, {7200, "2h"}, {2700, "45m"}, {120, "2m"},   {90, "90s"},  {0, "0d"},
  };
  for (const auto& [seconds, label] : labels) EXPECT_EQ(timeframe_label(seconds), label) << seconds;
  EXPECT_EQ(parse_timeframe("4h"), 14400u);
  EXPECT_EQ(parse_timeframe("1d"), 86400u);
  // Parsing does not reverse timeframe_label: "2h" is a label it can write, yet it is refused here
  // because it is not a named timeframe. Case and spaces count as well.
  for (const char* text : {"1M", "60m", "run", " 1m", "", "2h"}) EXPECT_EQ(parse_timeframe(text), std::nullopt) << text;
}

TEST(PlanResample, HourlyCandlesToOneDay) {
  Alignment day(market(3600), hours(0, 23));
  ResamplePlan plan = plan_resample(day, 86400).value();
  EXPECT_EQ(std::vector<std::int64_t>(plan.alignment.timestamps().begin(), plan.alignment.timestamps().end()),
            std::vector<std::int64_t>{kDay});
  // The day's value comes from its last hourly candle, index 23.
  EXPECT_EQ(plan.source_indexes, std::vector<std::size_t>{23});
  EXPECT_EQ(plan.alignment.market(), market(86400));

  // Without the 00:00 candle the day is incomplete; the next full day still counts.
  std::vector<std::int64_t> times = hours(1, 47);
  // Day one has 23 candles at indexes 0 to 22 and is dropped. Day two takes indexes 23 to 46, so
  // its last candle is 46, and the group opens 24 hours after kDay.
  ResamplePlan partial = plan_resample(Alignment(market(3600), times), 86400).value();
  EXPECT_EQ(std::vector<std::int64_t>(partial.alignment.timestamps().begin(), partial.alignment.timestamps().end()),
            std::vector<std::int64_t>{kDay + 24 * kHour});
  EXPECT_EQ(partial.source_indexes, std::vector<std::size_t>{46});
}

TEST(PlanResample, SameLengthKeepsAlignedCandlesAndHandlesTimesBefore1970) {
  // At equal lengths a group holds one candle, which must open exactly on the minute. The negative
  // times check that groups are found by rounding down.
  Alignment offset(market(60), {-120'000, -60'000, -30'000, 0, 60'000});
  ResamplePlan plan = plan_resample(offset, 60).value();
  EXPECT_EQ(std::vector<std::int64_t>(plan.alignment.timestamps().begin(), plan.alignment.timestamps().end()),
            (std::vector<std::int64_t>{-120'000, 0, 60'000}));
  // The minute holding -60,000 and -30,000 has two candles and is dropped.
  EXPECT_EQ(plan.source_indexes, (std::vector<std::size_t>{0, 3, 4}));
}

TEST(PlanResample, Refusals) {
  // Empty axes are enough, since the intervals are checked before any time is read.
  EXPECT_EQ(plan_resample(Alignment(market(1800), {}), 2700).error(),
            CodedError::make("timeframe", "45m is not a whole number of 30m candles."));
  EXPECT_EQ(
      plan_resample(Alignment(market(300), {}), 60).error(),
      CodedError::make("timeframe_finer", "To 1m cannot make data finer than its 5m input. Use a higher timeframe."));
}

TEST(CheckBackToRun, MarketAndTimeframeRules) {
  Alignment run(market(1800), {0});
  // A different calendar and session must still pass, and the result must equal the run's
  // alignment, not the empty one passed in.
  MarketContext other_session = market(3600);
  other_session.calendar = "weekdays";
  other_session.session = "day";
  EXPECT_EQ(check_back_to_run(Alignment(other_session, {}), run).value(), run);
  EXPECT_EQ(check_back_to_run(Alignment(market(1800), {}), run).value(), run);
  EXPECT_EQ(check_back_to_run(Alignment(market(2700), {}), run).error(),
            CodedError::make("timeframe",
                             "This series is 45m, finer than the 30m run. Back to run timeframe only "
                             "brings higher timeframes down."));
  // A 1m series fails because it is shorter than the run, while the 45m one above is longer but no
  // multiple of 30m. Both carry the same code.
  EXPECT_EQ(check_back_to_run(Alignment(market(60), {}), run).error().code, "timeframe");
  MarketContext eur = market(3600);
  eur.currency = "EUR";
  EXPECT_EQ(check_back_to_run(Alignment(eur, {}), run).error(),
            CodedError::make("time_alignment",
                             "Back to run timeframe only brings back series of the strategy's own market."));
  EXPECT_EQ(check_back_to_run(Alignment(market(3600), {}), std::nullopt).error(),
            CodedError::make("timeframe",
                             "Back to run timeframe needs one Price Series or Candles market in the "
                             "strategy."));
}

}  // namespace
}  // namespace velmar::composition
