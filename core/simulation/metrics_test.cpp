/*
 * Checks the metrics on small hand-built results whose figures can be worked out on paper. Two
 * helpers build trades and results directly, so no simulation runs and a failure points at the
 * metrics or their JSON form. The cases cover runs without trades, a mixed run, each profit factor
 * kind, the sample threshold and a run without tradable bars.
 */
#include "simulation/metrics.hpp"

#include <gtest/gtest.h>

#include "simulation/testing/simulation_fixture.hpp"

namespace velmar::simulation {
namespace {

// A trade bought at 100 for one unit without fees, `exit` being its exit price.
SimTrade trade(double exit, std::uint64_t entry_bar = 0, std::uint64_t exit_bar = 0,
               ExitReason reason = ExitReason::signal) {
  return SimTrade{entry_bar, 100, exit_bar, exit, 1, 0, reason};
}

// Each result carries 2 rejected entries and an initial capital of 1000, which the expected JSON
// and returns below depend on.
SimulationResult result_of(std::vector<double> equity, std::vector<SimTrade> trades = {},
                           std::uint64_t first_tradable_bar = 0) {
  return SimulationResult{std::move(equity), std::move(trades), 2, first_tradable_bar, 1000};
}

// The JSON text is compared whole, so this also pins the key order, the null for absent rates and
// the 0.0 form of floats.
TEST(ComputeMetrics, RunWithoutTrades) {
  const Metrics m = compute_metrics(result_of({1000, 1000, 1000}));
  EXPECT_EQ(support::json_to_vec(m.to_value()).value(),
            R"({"expectancyPct":null,"exposurePct":0.0,"lowSample":true,"maxDrawdownPct":0.0,)"
            R"("profitFactor":{"kind":"no_trades"},"rejectedEntries":2,"totalReturnPct":0.0,"trades":0,)"
            R"("winRatePct":null})");
}

TEST(ComputeMetrics, ReturnDrawdownAndTradeFigures) {
  // Trades of +10, -5 and +2.5 (net), the -5 closed by a stop inside its entry bar.
  const Metrics m = compute_metrics(result_of(
      {1000, 1200, 900, 1300, 650, 1100},
      {trade(110, 1, 3), trade(95, 4, 4, ExitReason::stop_loss), trade(102.5, 4, 5, ExitReason::end_of_data)}, 1));
  // The expected value repeats the order of operations in the code, since exact comparison would
  // fail on a different rounding.
  EXPECT_EQ(m.total_return_pct, (1100.0 / 1000 - 1) * 100);
  EXPECT_EQ(m.max_drawdown_pct, 50);  // 1300 down to 650
  EXPECT_EQ(m.trades, 3u);
  // Held bars 2 + 0 + (1 + 1 for the end of the data) over the 5 tradable bars.
  EXPECT_EQ(m.exposure_pct, 4.0 * 100 / 5);
  // Two of three trades win, +10 and +2.5; their sum of 12.5 against the loss of 5 gives the
  // profit factor 2.5 below.
  EXPECT_EQ(m.win_rate_pct, 100 * 2.0 / 3);
  EXPECT_EQ(m.expectancy_pct, (10.0 + -5.0 + 2.5) / 3);
  EXPECT_EQ(m.profit_factor, (ProfitFactor{ProfitFactor::Kind::value, 12.5 / 5}));
  EXPECT_EQ(support::json_to_vec(m.profit_factor.to_value()).value(), R"({"kind":"value","value":2.5})");
}

TEST(ComputeMetrics, ProfitFactorKindsAndWinRate) {
  struct Case {
    std::vector<SimTrade> trades;
    const char* profit_factor;
    double win_rate;
  };
  // Exits at 100 net exactly 0, so two of them give `no_result`. Adding a loss without any profit
  // gives the `value` kind with 0 / 10 = 0.
  const Case cases[] = {
      {{trade(101), trade(120)}, R"({"kind":"no_losses"})", 100},
      {{trade(100), trade(100)}, R"({"kind":"no_result"})", 0},
      {{trade(100), trade(90)}, R"({"kind":"value","value":0.0})", 0},
  };
  for (const auto& c : cases) {
    const Metrics m = compute_metrics(result_of({1000, 1000}, c.trades));
    EXPECT_EQ(support::json_to_vec(m.profit_factor.to_value()).value(), c.profit_factor);
    EXPECT_EQ(m.win_rate_pct, c.win_rate);
  }
}

TEST(ComputeMetrics, LowSampleBelowThirtyTrades) {
  // The two counts sit on either side of the threshold: 30 trades are already enough.
  for (std::size_t count : {29u, 30u}) {
    const Metrics m = compute_metrics(result_of({1000, 1000}, std::vector<SimTrade>(count, trade(101))));
    EXPECT_EQ(m.low_sample, count < 30) << count;
    EXPECT_EQ(m.to_value()["lowSample"], count < 30) << count;
  }
}

TEST(ComputeMetrics, NoTradableBarAndRisingEquity) {
  // The first tradable bar equals the number of equity values, the smallest start that leaves no
  // bar to divide by.
  const Metrics none = compute_metrics(result_of({1000, 1000}, {}, 2));
  EXPECT_EQ(none.exposure_pct, std::nullopt);
  EXPECT_EQ(none.to_value()["exposurePct"], nullptr);
  EXPECT_EQ(compute_metrics(result_of({1000, 1001, 1500})).max_drawdown_pct, 0);
}

}  // namespace
}  // namespace velmar::simulation
