// The bar loop of simulate_long_trades on small hand-computed scenarios. Expected figures follow the
// engine's order of operations (fill P = o(1 + s), A = size x cash / 100, Q = A / ((1 + f) P), entry
// fee A - P Q, exit fee f X Q, cash += X Q - exit fee), so they compare bit for bit.
#include "simulation/simulation.hpp"

#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "simulation/testing/simulation_fixture.hpp"

namespace velmar::simulation {
namespace {

using composition::Observations;
using testing::N;
using testing::SimulationFixture;
using testing::U;
using testing::Y;

SimulationResult run(const SimulationFixture& f) {
  auto r = simulate_long_trades(f.input());
  EXPECT_TRUE(r) << r.error();
  return r ? std::move(*r) : SimulationResult{};
}

// An entry signal at the close of bar 0, filled at the open of bar 1.
SimulationFixture signal_at_first_close(std::vector<PriceBar> bars) {
  SimulationFixture f = SimulationFixture::of(std::move(bars));
  f.entries[0] = Y;
  return f;
}

TEST(SimulateLongTrades, EntryAndStopOnTheSameBar) {
  SimulationFixture f = signal_at_first_close({{100, 101, 99, 100}, {100, 102, 95, 96}});
  f.rules.stop_loss = StopRule::percent(2);
  f.fee_pct = 0.1;
  f.slippage_pct = 0.1;
  const SimulationResult r = run(f);
  ASSERT_EQ(r.trades.size(), 1u);
  // S = 100.1 x 0.98 = 98.098, X = S x 0.999.
  EXPECT_EQ(r.trades[0],
            (SimTrade{1, 100.1, 1, 97.999902, 9.980029960049942, 1.9770429570427859, ExitReason::stop_loss}));
  EXPECT_EQ(r.equity, (std::vector<double>{1000, 977.0639160839163}));
  EXPECT_EQ(r.rejected_entries, 0u);
}

TEST(SimulateLongTrades, GapThroughTheStopFillsAtTheOpen) {
  SimulationFixture f = signal_at_first_close({{100, 100, 100, 100}, {100, 101, 99, 100.5}, {95, 96, 94, 95}});
  f.rules.stop_loss = StopRule::percent(2);
  f.slippage_pct = 0.1;
  const SimulationResult r = run(f);
  ASSERT_EQ(r.trades.size(), 1u);
  // The stop lies at 98.098; the bar opens at 95 and the exit is 95 x 0.999, below the stop.
  EXPECT_EQ(r.trades[0], (SimTrade{1, 100.1, 2, 94.905, 9.990009990009991, 0.0, ExitReason::stop_loss}));
  EXPECT_EQ(r.equity, (std::vector<double>{1000, 1003.9960039960041, 948.1018981018982}));
}

TEST(SimulateLongTrades, GapThroughTheTargetFillsAtTheTarget) {
  SimulationFixture f = signal_at_first_close({{100, 100, 100, 100}, {100, 101, 99, 100}, {110, 112, 109, 111}});
  f.rules.take_profit = TargetRule::percent(5);
  f.slippage_pct = 0.1;
  const SimulationResult r = run(f);
  ASSERT_EQ(r.trades.size(), 1u);
  // T = 100.1 x 1.05 = 105.105, not the open of 110.
  EXPECT_EQ(r.trades[0].exit_price, 104.99989500000001);
  EXPECT_EQ(r.trades[0].exit_reason, ExitReason::take_profit);
  EXPECT_EQ(r.equity.back(), 1048.9500000000003);
}

TEST(SimulateLongTrades, EffectiveStopAndItsReason) {
  struct Case {
    const char* name;
    PriceBar entry_bar;
    PriceBar exit_bar;
    double exit_price;
    ExitReason reason;
  };
  // Stop loss 2 % and trailing stop 2 % from a fill at 100: both start at 98.
  const Case cases[] = {
      {"tie is the stop loss", {100, 100, 99, 99.5}, {99, 99.5, 97, 98}, 98, ExitReason::stop_loss},
      // The entry bar's high of 102 ratchets the trailing stop to 99.96.
      {"higher trailing stop",
       {100, 102, 99, 101},
       {99.98, 100, 97, 98},
       102 * (1 - 2.0 / 100),
       ExitReason::trailing_stop},
      {"trailing gap fills at the open", {100, 102, 99, 101}, {99, 99.5, 97, 98}, 99, ExitReason::trailing_stop},
  };
  for (const auto& c : cases) {
    SimulationFixture f = signal_at_first_close({{100, 100, 100, 100}, c.entry_bar, c.exit_bar});
    f.rules.stop_loss = StopRule::percent(2);
    f.rules.trailing_stop = StopRule::percent(2);
    const SimulationResult r = run(f);
    ASSERT_EQ(r.trades.size(), 1u) << c.name;
    EXPECT_EQ(r.trades[0].exit_bar, 2u) << c.name;
    EXPECT_EQ(r.trades[0].exit_price, c.exit_price) << c.name;
    EXPECT_EQ(r.trades[0].exit_reason, c.reason) << c.name;
  }
}

TEST(SimulateLongTrades, BarTouchingStopAndTargetTakesTheStop) {
  SimulationFixture f = signal_at_first_close({{100, 100, 100, 100}, {100, 101, 99, 100}, {100, 104, 97, 101}});
  f.rules.stop_loss = StopRule::percent(2);
  f.rules.take_profit = TargetRule::percent(3);
  const SimulationResult r = run(f);
  ASSERT_EQ(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].exit_price, 98);
  EXPECT_EQ(r.trades[0].exit_reason, ExitReason::stop_loss);
}

TEST(SimulateLongTrades, TimeExitOfOneBar) {
  SimulationFixture f = signal_at_first_close({{100, 100, 100, 100}, {100, 101, 99, 100}, {102, 103, 101, 102}});
  f.rules.time_exit_bars = 1;
  f.fee_pct = 0.1;
  f.slippage_pct = 0.1;
  const SimulationResult r = run(f);
  ASSERT_EQ(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0], (SimTrade{1, 100.1, 2, 101.898, 9.980029960049942, 2.0159460918699965, ExitReason::time}));
  EXPECT_EQ(r.equity, (std::vector<double>{1000, 998.0029960049942, 1015.9281477762997}));

  // An exit signal at the same close wins.
  f.exits = std::vector<StrategySignal>{N, Y, N};
  EXPECT_EQ(run(f).trades.at(0).exit_reason, ExitReason::signal);
}

TEST(SimulateLongTrades, DailyLimitDropsSignalsWithoutCountingThem) {
  // Four-hour bars from midnight UTC; the day starts at 05:00 UTC (offset -5), so the bar at 04:00
  // belongs to the day before (floor, not truncation). Every close signals an entry and each
  // position is closed one bar later by the time exit.
  SimulationFixture f = SimulationFixture::flat(9, 100);
  f.entries.assign(9, Y);
  f.times = std::vector<std::int64_t>();
  for (std::int64_t i = 0; i < 9; ++i) f.times->push_back(i * 4 * 3'600'000);
  f.rules.time_exit_bars = 1;
  f.rules.daily_limit = DailyLimit{1, -5};
  // The signal of bar 4 would be refused for its unknown stop, but the limit drops it first.
  f.rules.stop_loss = StopRule::level();
  f.stops = Observations::from({1, 1, 1, 1, std::nullopt, 1, 1, 1, 1});
  const SimulationResult r = run(f);
  std::vector<std::array<std::uint64_t, 2>> held;
  for (const auto& t : r.trades) held.push_back({t.entry_bar, t.exit_bar});
  // Bars 5, 6 and 7 fall on the day of the entry at bar 3; bar 8 (08:00 + 1 day - 5 h) starts a new day.
  EXPECT_EQ(held, (std::vector<std::array<std::uint64_t, 2>>{{1, 2}, {3, 4}, {8, 8}}));
  EXPECT_EQ(r.trades.back().exit_reason, ExitReason::end_of_data);
  EXPECT_EQ(r.rejected_entries, 0u);

  // Switched off, every signal is tried: bar 5's entry is refused and counted.
  f.disabled = {RiskRule::max_entries_per_day};
  EXPECT_EQ(run(f).rejected_entries, 1u);
}

TEST(SimulateLongTrades, RefusedEntriesAreCounted) {
  struct Case {
    const char* name;
    std::function<void(SimulationFixture&)> rules;
  };
  const Case cases[] = {
      // Fill at 102 and stop at 102 x 0.99 = 100.98: below the fill but above the open of 100.
      {"slippage above the stop distance",
       [](auto& f) {
         f.rules.stop_loss = StopRule::percent(1);
         f.slippage_pct = 2;
       }},
      {"unknown ATR at the signal bar",
       [](auto& f) {
         f.rules.stop_loss = StopRule::atr(2);
         f.atr = Observations::from({std::nullopt, std::nullopt, std::nullopt, 1});
       }},
      {"stop level at 0",
       [](auto& f) {
         f.rules.stop_loss = StopRule::level();
         f.stops = Observations(std::vector<double>(4, 0));
       }},
      {"stop level at the open",
       [](auto& f) {
         f.rules.stop_loss = StopRule::level();
         f.stops = Observations(std::vector<double>(4, 100));
       }},
      {"trailing stop below 0",
       [](auto& f) {
         f.rules.trailing_stop = StopRule::atr(2);
         f.atr = Observations(std::vector<double>(4, 60));
       }},
      {"target level at the open",
       [](auto& f) {
         f.rules.take_profit = TargetRule::level();
         f.targets = Observations(std::vector<double>(4, 100));
       }},
      {"unknown target level",
       [](auto& f) {
         f.rules.take_profit = TargetRule::level();
         f.targets = Observations::unknown(4);
       }},
  };
  for (const auto& c : cases) {
    SimulationFixture f = SimulationFixture::flat(4, 100);
    f.entries.assign(4, Y);
    c.rules(f);
    const SimulationResult r = run(f);
    // The signals of bars 0, 1 and 2 are tried and refused; a refused bar signals again at its close.
    EXPECT_EQ(r.rejected_entries, 3u) << c.name;
    EXPECT_TRUE(r.trades.empty()) << c.name;
    EXPECT_EQ(r.equity, std::vector<double>(4, 1000)) << c.name;
  }
}

TEST(SimulateLongTrades, DisabledStopStillShapesARiskMultipleTarget) {
  SimulationFixture f =
      signal_at_first_close({{100, 100, 100, 100}, {100, 101, 99, 100}, {100, 101, 90, 95}, {96, 105, 95, 104}});
  f.rules.stop_loss = StopRule::percent(2);
  f.rules.take_profit = TargetRule::risk_multiple(2);
  f.disabled = {RiskRule::stop_loss};
  const SimulationResult r = run(f);
  ASSERT_EQ(r.trades.size(), 1u);
  // T = 100 + (100 - 98) x 2; bar 2 falls through the stop without closing.
  EXPECT_EQ(r.trades[0].exit_bar, 3u);
  EXPECT_EQ(r.trades[0].exit_price, 104);
  EXPECT_EQ(r.trades[0].exit_reason, ExitReason::take_profit);

  // The stop is still needed: a stop at or above the open refuses the entry.
  f.slippage_pct = 3;
  EXPECT_EQ(run(f).rejected_entries, 1u);
}

TEST(SimulateLongTrades, LevelsAreReadAtTheSignalBarAndTheTrailingStopRatchets) {
  SimulationFixture f = signal_at_first_close({{100, 100, 100, 100}, {100, 102, 99.5, 101}, {100, 100.5, 98.5, 99}});
  f.rules.stop_loss = StopRule::level();
  f.stops = Observations::from({97, 50, 50});
  f.rules.take_profit = TargetRule::risk_multiple(1.5);
  f.rules.trailing_stop = StopRule::atr(2);
  f.atr = Observations::from({1, 1.5, 1});
  const SimulationResult r = run(f);
  ASSERT_EQ(r.trades.size(), 1u);
  // S = 97 from bar 0, T = 100 + 3 x 1.5 = 104.5 (not reached), L = 100 - 2 = 98, raised on the
  // entry bar to 102 - 1.5 x 2 = 99, which bar 2's low of 98.5 reaches.
  EXPECT_EQ(r.trades[0].exit_price, 99);
  EXPECT_EQ(r.trades[0].exit_reason, ExitReason::trailing_stop);
}

TEST(SimulateLongTrades, PositionSizeCompoundsAndTheDataEndCloses) {
  SimulationFixture f = SimulationFixture::of({{10, 10.5, 9.5, 10},
                                               {10.2, 10.8, 10.1, 10.6},
                                               {10.7, 11, 10.5, 10.9},
                                               {10.8, 11.2, 10.6, 11},
                                               {11.1, 11.3, 10.9, 11.2}});
  f.entries = {Y, N, Y, N, Y};
  f.exits = std::vector<StrategySignal>{U, Y, N, N, Y};
  f.rules.position_size_pct = 50;
  f.fee_pct = 0.1;
  f.slippage_pct = 0.05;
  const SimulationResult r = run(f);
  EXPECT_EQ(r.trades,
            (std::vector<SimTrade>{
                {1, 10.205099999999998, 2, 10.69465, 48.94616412386941, 1.0229625936477538, ExitReason::signal},
                {3, 10.8054, 4, 11.1944, 47.28731538572634, 1.0403114810228442, ExitReason::end_of_data},
            }));
  EXPECT_EQ(r.equity,
            (std::vector<double>{1000, 1018.8293397130157, 1022.9386320531926, 1031.6297852695861, 1040.293086257217}));
}

TEST(SimulateLongTrades, SignalsOnlyFromTheFirstTradableBar) {
  SimulationFixture f = SimulationFixture::flat(4, 100);
  f.entries = {Y, Y, N, Y};
  f.first_tradable_bar = 2;
  // The signals of bars 0 and 1 are too early; bar 3's is at the last close and never fills.
  SimulationResult r = run(f);
  EXPECT_TRUE(r.trades.empty());
  EXPECT_EQ(r.equity, std::vector<double>(4, 1000));
  EXPECT_EQ(r.first_tradable_bar, 2u);

  f.first_tradable_bar = 4;
  f.entries.assign(4, Y);
  r = run(f);
  EXPECT_TRUE(r.trades.empty());
  EXPECT_EQ(r.equity, std::vector<double>(4, 1000));
}

TEST(SimulateLongTrades, OverflowIsAnError) {
  SimulationFixture f = signal_at_first_close({{1e-300, 1e-300, 1e-300, 1e-300}, {1e-300, 1e-300, 1e-300, 1e-300}});
  f.capital = 1e12;
  auto r = simulate_long_trades(f.input());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(),
            "numeric_overflow: Prices, capital and costs produce values outside the representable range.");
}

TEST(SimulateLongTrades, ExitReasonTexts) {
  const std::pair<ExitReason, const char*> texts[] = {
      {ExitReason::signal, "signal"},
      {ExitReason::stop_loss, "stop_loss"},
      {ExitReason::trailing_stop, "trailing_stop"},
      {ExitReason::take_profit, "take_profit"},
      {ExitReason::time, "time"},
      {ExitReason::end_of_data, "end_of_data"},
  };
  for (const auto& [reason, text] : texts) EXPECT_EQ(exit_reason_value(reason), text);
}

}  // namespace
}  // namespace velmar::simulation
