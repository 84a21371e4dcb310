// analyze_run and period_summary on synthetic results; expected figures are computed in the same
// order of operations as the analysis, so they compare exactly.
#include "simulation/analysis.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "simulation/testing/simulation_fixture.hpp"

namespace velmar::simulation {
namespace {

constexpr std::int64_t kDay = 86'400'000;

// The initial capital is fixed at 1000, which is the base for results whose first tradable bar is
// 0.
SimulationResult result_of(std::vector<double> equity, std::uint64_t first_tradable_bar,
                           std::vector<SimTrade> trades = {}) {
  return SimulationResult{std::move(equity), std::move(trades), 0, first_tradable_bar, 1000};
}

// Prices never move, so without costs the benchmark returns exactly 0 and leaves the run's own
// figures easy to check.
std::vector<PriceBar> flat_bars(std::size_t n) { return std::vector<PriceBar>(n, PriceBar{100, 100, 100, 100}); }

// Makes as many bars as the result has equity values and charges no costs; the interval defaults
// to one day.
Analysis analyze(const SimulationResult& r, const std::vector<std::int64_t>& times, std::uint32_t interval = 86'400) {
  return analyze_run(r, flat_bars(r.equity.size()), times, interval, 0, 0);
}

TEST(AnalyzeRun, AnnualisedFromThirtyDays) {
  // First tradable bar 1 makes bar 0's equity of 1000 the base, leaving three returns: 1030 / 1000
  // is the growth that cagr_pct compounds.
  const SimulationResult r = result_of({1000, 1010, 990, 1030}, 1);
  // Bars 1 to 3 span 29 days plus the last bar's day.
  const Stats s = analyze(r, {0, kDay, 2 * kDay, 30 * kDay}).stats;
  EXPECT_EQ(s.cagr_pct, 43.31551570805099);
  EXPECT_EQ(s.volatility_pct, 57.53237169956096);
  EXPECT_EQ(s.sharpe, 6.476007715342359);
  EXPECT_EQ(s.sortino, 17.05204728634735);
  // The only drop is 1010 to 990, about 1.98 percent, and calmar is cagr_pct divided by it.
  EXPECT_EQ(s.calmar, 21.87433543256575);
  EXPECT_EQ(s.longest_drawdown_bars, 1u);

  // 28.9 days plus one: 29.9 days give none of the five.
  const Stats short_span = analyze(r, {0, kDay, 2 * kDay, kDay + 2'496'960'000}).stats;
  // The equity is the same as above, so only the length of the span can empty these fields.
  for (const auto& figure :
       {short_span.cagr_pct, short_span.volatility_pct, short_span.sharpe, short_span.sortino, short_span.calmar}) {
    EXPECT_EQ(figure, std::nullopt);
  }
}

TEST(AnalyzeRun, FlatRunWithoutTrades) {
  std::vector<std::int64_t> times;
  for (std::int64_t i = 0; i < 31; ++i) times.push_back(i * kDay);
  const Analysis a = analyze(result_of(std::vector<double>(31, 1000), 0), times);
  // Growth of exactly 1 still gives a rate of 0, while the four figures below have a zero divisor
  // or zero variance and stay absent.
  EXPECT_EQ(a.stats.cagr_pct, 0);
  EXPECT_EQ(a.stats.volatility_pct, std::nullopt);
  EXPECT_EQ(a.stats.sharpe, std::nullopt);
  EXPECT_EQ(a.stats.sortino, std::nullopt);
  EXPECT_EQ(a.stats.calmar, std::nullopt);
  EXPECT_EQ(a.stats.net_profit, 0);
  EXPECT_EQ(a.stats.total_fees, 0);
  EXPECT_EQ(a.stats.avg_bars_held, std::nullopt);
  EXPECT_EQ(a.stats.max_consecutive_wins, 0u);
  // The benchmark over flat bars without costs returns nothing, so the run is level with it.
  ASSERT_TRUE(a.benchmark);
  EXPECT_EQ(a.stats.excess_return_pct, 0);
}

// The first tradable bar equals the number of bars, so the tradable span is empty.
TEST(AnalyzeRun, NothingTradable) {
  const Analysis a = analyze(result_of({1000, 990, 1000}, 3), {0, kDay, 2 * kDay});
  EXPECT_EQ(a.benchmark, std::nullopt);
  EXPECT_TRUE(a.monthly_returns.empty());
  EXPECT_TRUE(a.yearly_returns.empty());
  EXPECT_EQ(a.stats.cagr_pct, std::nullopt);
  EXPECT_EQ(a.stats.excess_return_pct, std::nullopt);
  EXPECT_EQ(a.stats.longest_drawdown_bars, 0u);
  // The drawdown series still covers all bars, although bar 1 does not count towards
  // longest_drawdown_bars.
  EXPECT_EQ(a.drawdown_pct, (std::vector<double>{0, 1, 0}));
}

TEST(AnalyzeRun, LongestDrawdownCountsFromTheFirstTradableBar) {
  const std::vector<double> equity = {1000, 990, 980, 1000, 995, 1010};
  const std::vector<std::int64_t> times = {0, 1, 2, 3, 4, 5};
  // Bars 1 and 2 lie below the peak of 1000, and bar 4 does so alone.
  EXPECT_EQ(analyze(result_of(equity, 0), times).stats.longest_drawdown_bars, 2u);
  // From bar 2 on, only bar 2 remains of the first run; it still counts as a drawdown because the
  // peak of bar 0 is kept.
  EXPECT_EQ(analyze(result_of(equity, 2), times).stats.longest_drawdown_bars, 1u);
}

TEST(AnalyzeRun, TradeStatistics) {
  // Net results 10, 5, 0, -10, -3, 20 on an entry value of 100: trade returns equal them.
  std::vector<SimTrade> trades;
  // Each exit is 0.25 above the intended net result to cover the fee. Quarters are exact in
  // binary, so the sums compare exactly.
  const double exits[] = {110.25, 105.25, 100.25, 90.25, 97.25, 120.25};
  // The exit bar i + i % 3 gives holds of 1, 2, 3, 1, 2, 3 bars, 12 in total.
  for (std::uint64_t i = 0; i < 6; ++i) trades.push_back({i, 100, i + i % 3, exits[i], 1, 0.25, ExitReason::signal});
  const Stats s = analyze(result_of({1000, 1000, 1000, 1000, 1000, 1000}, 0, trades), {0, 1, 2, 3, 4, 5}).stats;
  // The wins are 10, 5 and 20; the trade of 0 is in neither average, so the losses are just -10
  // and -3.
  EXPECT_EQ(s.avg_win_pct, 35.0 / 3);
  EXPECT_EQ(s.avg_loss_pct, -6.5);
  EXPECT_EQ(s.payoff_ratio, 35.0 / 3 / 6.5);
  EXPECT_EQ(s.best_trade_pct, 20);
  EXPECT_EQ(s.worst_trade_pct, -10);
  EXPECT_EQ(s.avg_bars_held, 12.0 / 6);
  EXPECT_EQ(s.total_fees, 1.5);
  // The trade of 0 ends the run of two wins; the two losses follow.
  EXPECT_EQ(s.max_consecutive_wins, 2u);
  EXPECT_EQ(s.max_consecutive_losses, 2u);

  // Keeps the trades of 10 and 5, so there is no loss to average or to divide by.
  trades.resize(2);
  const Stats wins_only = analyze(result_of({1000, 1000}, 0, trades), {0, 1}).stats;
  EXPECT_EQ(wins_only.avg_loss_pct, std::nullopt);
  EXPECT_EQ(wins_only.payoff_ratio, std::nullopt);
}

TEST(AnalyzeRun, CalendarReturnsFromAMidMonthStart) {
  // Daily bars from 2023-12-15; trading starts on 2023-12-18 (bar 3), measured from bar 2's equity.
  const std::int64_t start = 1'702'598'400'000;
  std::vector<double> equity;
  std::vector<std::int64_t> times;
  for (int k = 0; k < 60; ++k) {
    // Equity rises by 1 a bar, so each period's close can be read from its last bar: 1017 at the
    // end of December, 1048 for January and 1060 for the last bar.
    equity.push_back(1001.0 + k);
    times.push_back(start + k * kDay);
  }
  const Analysis a = analyze(result_of(equity, 3), times);
  EXPECT_EQ(a.monthly_returns,
            (std::vector<PeriodReturn>{
                {2023, 12, 1.3958125623130702}, {2024, 1, 3.048180924287114}, {2024, 2, 1.1450381679389388}}));
  // The year 2024 joins January and the partial February: 1060 / 1017 - 1 is about 4.228 percent.
  EXPECT_EQ(a.yearly_returns, (std::vector<PeriodReturn>{{2023, std::nullopt, 1.3958125623130702},
                                                         {2024, std::nullopt, 4.228121927236961}}));
  // The yearly record has no month key at all, while the monthly one below does.
  EXPECT_EQ(support::json_to_vec(a.yearly_returns[0].to_value()).value(),
            R"({"returnPct":1.3958125623130702,"year":2023})");
  EXPECT_EQ(support::json_to_vec(a.monthly_returns[2].to_value()).value(),
            R"({"month":2,"returnPct":1.1450381679389388,"year":2024})");
}

// Bar 0 opens one millisecond into the last day of 1969. Rounding towards zero would place it in
// 1970 and merge both bars into one month.
TEST(AnalyzeRun, CalendarMonthsBeforeNineteenSeventy) {
  // 1969-12-31 and 1970-01-01: negative times fall on the day before, not on day 0.
  const Analysis a = analyze(result_of({1000, 1100}, 0), {-kDay + 1, 0});
  EXPECT_EQ(a.monthly_returns, (std::vector<PeriodReturn>{{1969, 12, 0}, {1970, 1, (1100.0 / 1000 - 1) * 100}}));
}

TEST(AnalyzeRun, BenchmarkAtTheLastBars) {
  std::vector<PriceBar> bars = flat_bars(5);
  // Only the last bar moves, from an open of 100 to a close of 105, so the whole benchmark return
  // comes from it.
  bars[4] = {100, 106, 99, 105};
  const std::vector<std::int64_t> times = {0, 1, 2, 3, 4};
  // First tradable bar n - 2: buy at the last bar's open, sell at its close.
  const Analysis late = analyze_run(result_of(std::vector<double>(5, 1000), 3), bars, times, 60, 0.1, 0.1);
  ASSERT_TRUE(late.benchmark);
  EXPECT_EQ(late.benchmark->entry_bar, 4u);
  // Equity stays at the initial capital until the entry at bar 4; fees and slippage then reduce
  // the 5 percent rise to about 4.58.
  EXPECT_EQ(late.benchmark->equity, (std::vector<double>{1000, 1000, 1000, 1000, 1045.8083874167792}));
  EXPECT_EQ(late.benchmark->total_return_pct, 4.580838741677917);
  EXPECT_EQ(late.benchmark->max_drawdown_pct, 0);
  // The run itself is flat, so the excess is the benchmark's return with its sign turned.
  EXPECT_EQ(late.stats.excess_return_pct, -4.580838741677917);
  // n - 1: the buy never fills.
  const Analysis none = analyze_run(result_of(std::vector<double>(5, 1000), 4), bars, times, 60, 0.1, 0.1);
  EXPECT_EQ(none.benchmark, std::nullopt);
  // An absent benchmark keeps its key and is written as null.
  EXPECT_EQ(none.to_value()["benchmark"], nullptr);
  EXPECT_EQ(none.stats.excess_return_pct, std::nullopt);
}

TEST(AnalyzeRun, JsonLayout) {
  Analysis a = analyze(result_of({1000, 990}, 0), {0, 1});
  // Infinity has no JSON form, so this entry must come out as null.
  a.drawdown_pct.push_back(std::numeric_limits<double>::infinity());
  const support::Json v = a.to_value();
  std::vector<std::string> keys;
  for (const auto& [key, _] : v.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"benchmark", "drawdownPct", "monthlyReturns", "stats", "yearlyReturns"}));
  EXPECT_EQ(v["drawdownPct"], support::Json::parse("[0.0, 1.0, null]"));
  // Counts all fields, as figures that are absent in this two-bar run are still present as null.
  EXPECT_EQ(v["stats"].size(), 17u);
  EXPECT_EQ(v["stats"]["longestDrawdownBars"], 1);
  // The signal on bar 0 fills at the next bar's open.
  EXPECT_EQ(v["benchmark"]["entryBar"], 1);
}

TEST(AnalyzeRun, DirectBytesEqualTheBytesOfTheValue) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::int64_t> days;
  // Seventy days pass the 30-day minimum and cross month ends, so the annualised and the monthly
  // output both take part.
  for (std::int64_t i = 0; i < 70; ++i) days.push_back(i * kDay);
  std::vector<double> rising;
  // The sawtooth falls back every nine bars, which gives the run repeated drawdowns and losing
  // bars.
  for (std::size_t i = 0; i < days.size(); ++i) rising.push_back(1000 + 3.5 * static_cast<double>(i % 9));
  const SimTrade trade{1, 100, 5, 110, 2, 0.5, ExitReason::take_profit};

  // Filled by hand with values a normal run would hardly give: NaN, infinities, negative zero,
  // very large and small floats, a count above the i64 range and negative years.
  Analysis odd;
  odd.benchmark = Benchmark{{1000, kNaN, -0.0, 1e16, 1.5e-7}, 3, kInf, -kInf};
  odd.drawdown_pct = {0, kInf, 12.25, -kNaN};
  odd.stats.sharpe = kNaN;
  odd.stats.calmar = -kInf;
  odd.stats.net_profit = kNaN;
  odd.stats.max_consecutive_wins = std::numeric_limits<std::uint64_t>::max();
  odd.monthly_returns = {{-44, 12, kInf}, {2024, 1, -0.0}};
  odd.yearly_returns = {{std::numeric_limits<std::int32_t>::min(), std::nullopt, kNaN}};

  const struct {
    const char* label;
    Analysis analysis;
  } cases[] = {
      {"empty", Analysis{}},
      {"no trades over 70 days", analyze(result_of(std::vector<double>(days.size(), 1000), 0), days)},
      {"trades over 70 days", analyze(result_of(rising, 2, {trade, trade}), days)},
      {"no benchmark", analyze(result_of({1000, 1000}, 1), {0, 1}, 60)},
      {"no tradable bar", analyze(result_of({1000, 1010}, 2), {0, kDay})},
      {"non-finite and extreme figures", odd},
  };
  for (const auto& c : cases) {
    // Starting from a non-empty string shows that append_json adds to the text and does not
    // replace it.
    std::string direct = "prefix";
    c.analysis.append_json(direct);
    EXPECT_EQ(direct, "prefix" + support::json_to_vec(c.analysis.to_value()).value()) << c.label;
  }
  // These checks make sure the cases really reach the state their labels name; otherwise the byte
  // comparison could pass without covering it.
  EXPECT_FALSE(cases[3].analysis.benchmark);
  EXPECT_TRUE(cases[4].analysis.monthly_returns.empty());
  EXPECT_FALSE(cases[2].analysis.monthly_returns.empty());
}

TEST(PeriodSummary, RangesOfAResult) {
  const SimulationResult r =
      result_of({1000, 1050, 1020, 1100, 1080}, 0,
                {{1, 100, 2, 110, 1, 0, ExitReason::signal}, {3, 100, 4, 90, 1, 0, ExitReason::signal}});
  const std::vector<double> benchmark = {1000, 1010, 1030, 1040, 1060};
  const BenchmarkView view{benchmark, 1000};

  const auto whole = period_summary(r, view, 0, 4);
  ASSERT_TRUE(whole);
  // The range starts at bar 0, so both returns use 1000 as base. The deepest fall is 1050 to 1020,
  // and one of the two trades wins.
  EXPECT_EQ(*whole, (PeriodSummary{0, 4, 8.000000000000007, 6.000000000000005, 2.857142857142857, 2, 50}));

  const auto middle = period_summary(r, view, 2, 3);
  ASSERT_TRUE(middle);
  // Bar 1 supplies the bases, 1050 and 1010. Only the trade entered at bar 3 counts, though it
  // exits at bar 4, outside the range; it loses, so the win rate is 0 and not absent.
  EXPECT_EQ(*middle, (PeriodSummary{2, 3, 4.761904761904767, 2.970297029702973, 2.857142857142857, 1, 0}));
  EXPECT_EQ(support::json_to_vec(middle->to_value()).value(),
            R"({"benchmarkReturnPct":2.970297029702973,"fromBar":2,"maxDrawdownPct":2.857142857142857,)"
            R"("returnPct":4.761904761904767,"toBar":3,"trades":1,"winRatePct":0.0})");

  // Two benchmark values against five equity values: the summary is still made, without a
  // benchmark return.
  const std::vector<double> short_benchmark = {1000, 1010};
  EXPECT_EQ(period_summary(r, BenchmarkView{short_benchmark, 1000}, 0, 4)->benchmark_return_pct, std::nullopt);
  // No trade enters at bar 4, so there is no win rate, although one exits there.
  EXPECT_EQ(period_summary(r, std::nullopt, 4, 4)->win_rate_pct, std::nullopt);
  // Bar 5 is one past the last bar.
  EXPECT_EQ(period_summary(r, view, 3, 5), std::nullopt);
  EXPECT_EQ(period_summary(r, view, 3, 2), std::nullopt);
}

}  // namespace
}  // namespace velmar::simulation
