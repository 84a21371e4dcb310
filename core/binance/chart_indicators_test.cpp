/*
 * Checks the chart's indicator lines from the outside: which error wins when several apply, what
 * each indicator draws, and what values come out. Most tests build a small synthetic chart, send
 * it through the full call, and compare either a one-line outcome string or the results
 * themselves. Others call the period check and the node evaluation directly, or build the same
 * series by hand to compare shared evaluation with evaluation one request at a time.
 */
#include "binance/chart_indicators.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "composition/official_definitions.hpp"

namespace velmar::binance {
namespace {

using namespace indicator;

// Milliseconds, while the interval passed to the call is in seconds: 3600 there matches one step
// here.
constexpr std::int64_t kHour = 3'600'000;

// Equal lengths aren't enforced, which lets a case pair one open time with no closes.
struct Chart {
  std::vector<std::int64_t> open_times;
  std::vector<double> closes;
};

// Makes n hourly candles whose closes are repeatable, positive and move both ways. The first five
// are 100, 106, 101, 110 and 105: for i = 3, 21 % 11 adds 10 and 3 % 3 takes off nothing.
Chart chart(std::size_t n) {
  Chart c;
  for (std::size_t i = 0; i < n; ++i) {
    c.open_times.push_back(1'704'067'200'000 + static_cast<std::int64_t>(i) * kHour);
    c.closes.push_back(100 + static_cast<double>((i * 7) % 11) - static_cast<double>(i % 3));
  }
  return c;
}

// The defaults form a valid market, so a case names an interval or quote only when that is what it
// tests. The requests are held by value and so outlive the span passed on.
support::Result<std::vector<IndicatorResult>> run(const Chart& c, std::vector<IndicatorRequest> requests,
                                                  std::uint32_t interval = 3600, std::string_view quote = "USDT") {
  return chart_indicators(c.open_times, c.closes, interval, quote, requests);
}

// Folds success and failure into one string, so a table can expect either "ok 2" or "code:
// message". Only the number of results is shown, not their content.
std::string outcome(const support::Result<std::vector<IndicatorResult>>& r) {
  return r ? "ok " + std::to_string(r->size()) : r.error().display();
}

// Unknown values become nullopt, which lets a whole line, warm-up included, be compared with one
// equality.
std::vector<std::optional<double>> values_of(const IndicatorLine& line) {
  std::vector<std::optional<double>> out;
  for (std::size_t i = 0; i < line.values.size(); ++i) out.push_back(line.values.at(i));
  return out;
}

TEST(ChartIndicators, TheCallsOwnChecksComeFirstThenTheSeriesCheck) {
  // One more than the limit of 8.
  const std::vector<IndicatorRequest> nine(9, Sma{3});
  Chart repeated = chart(5);
  // Two equal times break the strict increase while the lengths still match, so only the series
  // check can catch it.
  repeated.open_times[3] = repeated.open_times[2];
  Chart unknown = chart(5);
  // A NaN close passes the call's own checks and is refused by the series check.
  unknown.closes[1] = std::nan("");
  struct Case {
    Chart chart;
    std::vector<IndicatorRequest> requests;
    std::uint32_t interval;
    std::string_view quote;
    std::string outcome;
  };
  // Several cases break two rules at once to pin the order. Nine requests on an empty chart report
  // the limit, and one time without a close reports the mismatch although no request was made. An
  // interval of 0 is accepted with no requests or no candles, but refused once there is something
  // to evaluate.
  const Case cases[] = {
      {chart(0), nine, 3600, "USDT", "size_limit: A chart shows at most 8 indicators."},
      {{{1}, {}}, {}, 3600, "USDT", "time_alignment: Every candle needs its open time and its close."},
      {chart(5), {}, 0, "USDT", "ok 0"},
      {chart(0), {Sma{3}}, 0, "USDT", "ok 0"},
      {chart(5), {Sma{3}}, 0, "USDT",
       "market_context: Symbol, venue, currency, timezone, calendar, session and a positive interval are required."},
      {repeated, {Sma{3}}, 3600, "USDT",
       "time_alignment: Series timestamps must be strictly increasing and match the number of values."},
      {chart(100'001), {Sma{3}}, 3600, "USDT", "size_limit: A series is limited to 100,000 observations."},
      {unknown, {Sma{3}}, 3600, "USDT", "non_finite: NaN and infinity are not valid observations."},
      {chart(5), {Sma{3}}, 3600, " \u00a0", "ok 1"},  // a blank quote stands for an unnamed currency
      {chart(5), {Sma{3}}, 3600, " USDT ", "ok 1"},
      {chart(5), std::vector<IndicatorRequest>(8, Ema{2}), 3600, "USDT", "ok 8"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(run(c.chart, c.requests, c.interval, c.quote)), c.outcome) << c.outcome;
}

TEST(ChartIndicators, ParameterLimitsInTheirOrder) {
  const std::string period = "parameter: The period must be between 1 and 500 candles.";
  struct Case {
    IndicatorRequest request;
    std::string outcome;
  };
  // The pairs of faults fix which message wins. Bollinger{0, 20} names the period, Bollinger{600,
  // 20} the deviations, and Bollinger{600, 2} the general period range. For MACD, the order of
  // fast and slow comes before any range. The 2.55 case gets past the request's own range and
  // carries the node's message, prefixed with its kind.
  const Case cases[] = {
      {Sma{0}, period},
      {Sma{501}, period},
      {Ema{600}, period},
      {Rsi{0}, period},
      {Sma{1}, "ok 1"},
      {Sma{500}, "ok 1"},
      {Bollinger{1, 2}, "parameter: Bollinger bands need a period of at least 2 candles."},
      {Bollinger{0, 20}, "parameter: Bollinger bands need a period of at least 2 candles."},
      {Bollinger{600, 20}, "parameter: Standard deviations must be between 0.1 and 10."},
      {Bollinger{600, 2}, period},
      {Bollinger{20, 0.09}, "parameter: Standard deviations must be between 0.1 and 10."},
      {Bollinger{20, 10.01}, "parameter: Standard deviations must be between 0.1 and 10."},
      {Bollinger{20, std::nan("")}, "parameter: Standard deviations must be between 0.1 and 10."},
      {Bollinger{20, 0.1}, "ok 1"},
      {Bollinger{20, 10}, "ok 1"},
      {Bollinger{20, 2.55}, "parameter: official.bollinger_upper@1: deviations must be between 0.1 and 10, step 0.1."},
      {Macd{26, 26, 9}, "parameter: The fast period must be shorter than the slow one."},
      {Macd{30, 26, 0}, "parameter: The fast period must be shorter than the slow one."},
      {Macd{0, 5, 9}, "parameter: The fast period must be between 1 and 500 candles."},
      {Macd{12, 600, 9}, "parameter: The slow period must be between 1 and 500 candles."},
      {Macd{12, 26, 0}, "parameter: The signal period must be between 1 and 500 candles."},
      {Macd{12, 26, 501}, "parameter: The signal period must be between 1 and 500 candles."},
  };
  // Forty candles are fewer than the 500 of the longest accepted period: a period longer than the
  // chart is no error.
  const Chart c = chart(40);
  for (const Case& k : cases) EXPECT_EQ(outcome(run(c, {k.request})), k.outcome) << k.outcome;
  // One failing request fails the call: the first two results are not returned.
  EXPECT_EQ(outcome(run(c, {Sma{3}, Ema{3}, Rsi{0}, Sma{4}})), period);
}

TEST(ChartIndicators, PanesLabelsLinesAndWarmUp) {
  const Chart c = chart(40);
  // The two Bollinger requests differ only in deviations, which also shows how the label prints
  // them: 2 without decimals and 2.5 with one.
  auto results = run(c, {Sma{3}, Ema{5}, Bollinger{20, 2}, Bollinger{20, 2.5}, Rsi{14}, Macd{12, 26, 9}});
  ASSERT_TRUE(results) << results.error();
  // Stops here on a wrong count, since the loop below indexes six results.
  ASSERT_EQ(results->size(), 6u);
  struct Expected {
    std::string label;
    IndicatorPane pane;
    std::optional<std::pair<double, double>> bounds;
    std::vector<double> levels;
    std::vector<std::pair<std::string, LineStyle>> lines;
  };
  const Expected expected[] = {
      {"SMA 3", IndicatorPane::price, std::nullopt, {}, {{"SMA", LineStyle::line}}},
      {"EMA 5", IndicatorPane::price, std::nullopt, {}, {{"EMA", LineStyle::line}}},
      {"Bollinger 20, 2", IndicatorPane::price, std::nullopt, {},
       {{"Upper", LineStyle::line}, {"Middle", LineStyle::line}, {"Lower", LineStyle::line}}},
      {"Bollinger 20, 2.5", IndicatorPane::price, std::nullopt, {},
       {{"Upper", LineStyle::line}, {"Middle", LineStyle::line}, {"Lower", LineStyle::line}}},
      {"RSI 14", IndicatorPane::lower, std::pair{0.0, 100.0}, {30, 70}, {{"RSI", LineStyle::line}}},
      {"MACD 12, 26, 9", IndicatorPane::lower, std::nullopt, {0},
       {{"Histogram", LineStyle::columns}, {"MACD", LineStyle::line}, {"Signal", LineStyle::line}}},
  };
  // The expected table must stay in the order of the requests, as results are matched by position.
  for (std::size_t i = 0; i < 6; ++i) {
    const IndicatorResult& r = (*results)[i];
    EXPECT_EQ(r.label, expected[i].label);
    EXPECT_EQ(r.pane, expected[i].pane) << r.label;
    EXPECT_EQ(r.bounds, expected[i].bounds) << r.label;
    EXPECT_EQ(r.levels, expected[i].levels) << r.label;
    ASSERT_EQ(r.lines.size(), expected[i].lines.size()) << r.label;
    for (std::size_t j = 0; j < r.lines.size(); ++j) {
      EXPECT_EQ(r.lines[j].name, expected[i].lines[j].first) << r.label;
      EXPECT_EQ(r.lines[j].style, expected[i].lines[j].second) << r.label;
      // Lines keep one entry per candle; the warm-up shows as unknown entries, not as a shorter
      // line.
      EXPECT_EQ(r.lines[j].values.size(), 40u) << r.label;
    }
  }
  const auto rsi = values_of((*results)[4].lines[0]);
  // Fourteen price changes need fifteen closes, so the first known value is at index 14.
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(rsi[i].has_value(), i >= 14) << i;

  // The Bollinger middle line is the simple average of the same period.
  auto sma20 = run(c, {Sma{20}});
  ASSERT_TRUE(sma20);
  EXPECT_EQ(values_of((*results)[2].lines[1]), values_of((*sma20)[0].lines[0]));
}

// The lines of one call share their kernels' work (Bollinger's two bands one deviation, MACD's three
// lines the same averages); each line still has the bits of its node kind evaluated on its own.
TEST(ChartIndicators, EveryLineIsItsNodeKindEvaluatedAlone) {
  Chart c = chart(600);
  // The sine adds fractions to the whole-number closes, so a different order of summing is more
  // likely to show in the last bits.
  for (std::size_t i = 0; i < c.closes.size(); ++i) c.closes[i] += std::sin(static_cast<double>(i) / 7) * 3.1;
  // Chosen to overlap: an average and two band requests over 20 candles, and two MACD requests
  // that differ only in the signal period. Bollinger 50 shares a kind but not a period, so a
  // result reused for the wrong parameters would show.
  const std::vector<IndicatorRequest> requests{Sma{20},          Bollinger{20, 2}, Bollinger{20, 2.5}, Ema{12},
                                               Macd{12, 26, 9}, Macd{12, 26, 5},  Bollinger{50, 2}};
  auto results = run(c, requests);
  ASSERT_TRUE(results) << results.error();
  auto registry = composition::build_registry();
  ASSERT_TRUE(registry);
  // Has to repeat the market details and unit that the full call sets up for a USDT quote, so that
  // both sides evaluate the same series.
  const composition::Series series{
      composition::Unit::price("USDT"),
      composition::Alignment({"MARKET", "Binance", "USDT", "UTC", "24/7", "continuous", 3600}, c.open_times),
      composition::Observations(c.closes), 0};
  for (std::size_t r = 0; r < requests.size(); ++r) {
    // No reuse object is held in this test, and the one inside the full call ended with it.
    auto alone = indicator_result(requests[r], *registry, series);
    ASSERT_TRUE(alone) << alone.error();
    const IndicatorResult& shared = (*results)[r];
    ASSERT_EQ(shared.lines.size(), alone->lines.size());
    for (std::size_t l = 0; l < shared.lines.size(); ++l) {
      // Compares bits, since a tolerance would hide a small change caused by sharing.
      EXPECT_TRUE(shared.lines[l].values.same_bits(alone->lines[l].values)) << shared.label << " " << shared.lines[l].name;
    }
  }
}

TEST(ChartIndicators, FiveCandlesOfAThreeCandleAverage) {
  // The times are only 10 apart although the interval says 60 seconds; the series needs them to
  // increase, not to match the interval.
  const Chart c{{10, 20, 30, 40, 50}, {1, 2, 3, 4, 5}};
  auto results = run(c, {Sma{3}}, 60);
  ASSERT_TRUE(results) << results.error();
  // The first two candles lack three closes. Then (1 + 2 + 3) / 3 = 2, and each later step drops
  // one close and adds the next.
  EXPECT_EQ(values_of((*results)[0].lines[0]), (std::vector<std::optional<double>>{std::nullopt, std::nullopt, 2, 3, 4}));
}

TEST(ChartIndicators, AnEvaluatorErrorAndThePeriodCheck) {
  EXPECT_EQ(check_period("The period", 1), support::Json(1u));
  // The upper limit itself is accepted, and the value stays an unsigned JSON integer.
  EXPECT_TRUE(check_period("The period", 500)->is_number_unsigned());
  EXPECT_EQ(check_period("The slow period", 501).error().message, "The slow period must be between 1 and 500 candles.");

  auto registry = composition::build_registry();
  ASSERT_TRUE(registry);
  const Chart c = chart(5);
  const composition::Series series{composition::Unit::price("USDT"),
                                   composition::Alignment({"MARKET", "Binance", "USDT", "UTC", "24/7", "continuous", 60},
                                                          c.open_times),
                                   composition::Observations(c.closes), 0};
  // The node knows "period", not "length"; the error must come back through the evaluation with
  // its code.
  auto unknown = evaluate_indicator_node(series, *registry, "official.sma@1", {{"length", support::Json(3)}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, "parameter");
  auto unknown_kind = evaluate_indicator_node(series, *registry, "official.nope@1", {});
  // Only the failure is fixed here, not its code or message.
  ASSERT_FALSE(unknown_kind);
}

}  // namespace
}  // namespace velmar::binance
