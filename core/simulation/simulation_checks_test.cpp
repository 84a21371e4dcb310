// The input checks of simulate_long_trades: each check's failure, the order in which they run, and
// the limits that still pass.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "simulation/simulation.hpp"
#include "simulation/testing/simulation_fixture.hpp"

namespace velmar::simulation {
namespace {

using testing::SimulationFixture;

// Each test starts from an input taken to be valid, lets a small lambda break or change it, and
// compares the text from one run of simulate_long_trades with the exact text expected. The table
// in check_rows serves two tests: one applies each fault to a fresh fixture, the other piles the
// faults onto one fixture from last to first, so the row order is part of what is tested. The
// remaining tests keep their own case lists for other sides of the ranges, for faults deep in long
// lists and for limit values that must still pass.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rows count on four bars priced at 100: three exit signals are too few, a start of 5 is past
// the data and a low of 100.5 lies above the open. Another length or price here would change what
// those rows test.
SimulationFixture valid() { return SimulationFixture::flat(4, 100); }

// Reduces a run to one string: "ok" on success, otherwise the error's display text, which the rows
// expect as "code: message". Rewording an error message therefore breaks these tests as surely as
// changing its code does. Equity and trades of a successful run are not looked at.
std::string outcome(const SimulationFixture& f) {
  auto r = simulate_long_trades(f.input());
  return r ? "ok" : r.error().display();
}

// `fault` edits the fixture in place, and `name` only labels a failed expectation. The lambdas
// take `auto&`, which std::function binds to SimulationFixture&.
struct CheckRow {
  const char* name;
  std::function<void(SimulationFixture&)> fault;
  const char* expected;
};

// One row per check in the order they run; a disabled rule is checked like an active one.
const std::vector<CheckRow>& check_rows() {
  // Built once on the first call and then shared by reference. A new row belongs at the place
  // where its check runs, because EarlierCheckWins walks this order backwards.
  static const std::vector<CheckRow> rows = {
      {"1 no bars", [](auto& f) { f.bars.clear(); }, "bar_count: Between 1 and 100000 bars are required."},
      {"2 high below close",
       [](auto& f) {
         // The low drops along with the high, so that low <= high still holds (90 <= 99) and the
         // bar fails only because its high is under the open and close of 100.
         f.bars[2].high = 99;
         f.bars[2].low = 90;
       },
       "invalid_bar: Bar 2 must have positive finite prices with low <= open, close <= high."},
      {"3 exit signals short", [](auto& f) { f.exits = std::vector<StrategySignal>(3, testing::N); },
       "length_mismatch: Signals, ATR, levels and open times must have one value per bar."},
      {"4 negative ATR",
       [](auto& f) {
         // Only the known -0.5 at bar 2 is at fault; an unknown ATR value, as at bar 1, is
         // accepted.
         f.atr = composition::Observations::from({1, std::nullopt, -0.5, 1});
       },
       "invalid_atr: ATR values must be finite and non-negative."},
      {"5 infinite stop level",
       [](auto& f) {
         f.stops = composition::Observations::from({1, kInf, 1, 1});
       },
       "invalid_level: Stop and target levels must be finite."},
      {"6 repeated open time",
       [](auto& f) {
         // Equal neighbours (10, 10) are enough to fail: the times must strictly increase.
         f.times = std::vector<std::int64_t>{0, 10, 10, 20};
       },
       "invalid_times: Open times must increase from bar to bar."},
      {"7 start beyond data", [](auto& f) { f.first_tradable_bar = 5; },
       "invalid_start: The first tradable bar is beyond the data."},
      {"8 capital below 1", [](auto& f) { f.capital = 0.5; },
       "invalid_capital: Initial capital must be between 1 and 1e12."},
      {"9 fee above 5", [](auto& f) { f.fee_pct = 5.01; },
       "invalid_costs: Fee and slippage must be between 0 and 5 percent."},
      {"10 disabled stop loss of 0",
       [](auto& f) {
         f.rules.stop_loss = StopRule::percent(0);
         // Switching the rule off does not spare its value: a distance of 0 is still below 0.01.
         f.disabled.push_back(RiskRule::stop_loss);
       },
       "invalid_rule: Stop loss distance must be between 0.01 and 99."},
      {"11 ATR stop loss without ATR",
       [](auto& f) {
         f.rules.stop_loss = StopRule::atr(2);
         // The distance 2 is in range, so what fails is the missing series and not the distance.
         f.atr.reset();
       },
       "missing_atr: Stop loss uses ATR but no ATR series was provided."},
      {"12 trailing stop at a level", [](auto& f) { f.rules.trailing_stop = StopRule::level(); },
       "invalid_rule: A trailing stop follows the price by a distance, not at a price level."},
      {"13 trailing stop of 99.5", [](auto& f) { f.rules.trailing_stop = StopRule::percent(99.5); },
       "invalid_rule: Trailing stop distance must be between 0.01 and 99."},
      {"13 ATR trailing stop without ATR",
       [](auto& f) {
         f.rules.trailing_stop = StopRule::atr(1);
         f.atr.reset();
       },
       "missing_atr: Trailing stop uses ATR but no ATR series was provided."},
      {"14 stop level without levels",
       [](auto& f) {
         f.rules.stop_loss = StopRule::level();
         f.stops.reset();
       },
       "missing_level: The stop loss is a price level but no stop levels were provided."},
      {"15 target level without levels",
       [](auto& f) {
         f.rules.take_profit = TargetRule::level();
         f.targets.reset();
       },
       "missing_level: The take profit is a price level but no target levels were provided."},
      {"16 disabled daily limit of 0 entries",
       [](auto& f) {
         // Zero entries fall below the minimum of 1, while the offset 0 is in range. When
         // EarlierCheckWins reaches this row, row 17 has already removed the times, yet this range
         // error is the one reported.
         f.rules.daily_limit = DailyLimit{0, 0};
         f.disabled.push_back(RiskRule::max_entries_per_day);
       },
       "invalid_rule: The daily limit must allow 1 to 1,000 entries with a UTC offset from -12 to 14 hours."},
      {"17 daily limit without times",
       [](auto& f) {
         f.rules.daily_limit = DailyLimit{1, 0};
         f.times.reset();
       },
       "missing_times: A daily limit needs the open time of each bar."},
      {"18 take profit above 10,000", [](auto& f) { f.rules.take_profit = TargetRule::percent(10'000.5); },
       "invalid_rule: Take profit must be between 0.01 and 10,000."},
      {"19 risk multiple without stop",
       [](auto& f) {
         // The multiple 2 is itself in range; with the stop loss reset there is no risk distance
         // to multiply.
         f.rules.take_profit = TargetRule::risk_multiple(2);
         f.rules.stop_loss.reset();
       },
       "missing_stop: A take profit measured in risk multiples needs a stop loss."},
      {"20 time exit of 0", [](auto& f) { f.rules.time_exit_bars = 0; },
       "invalid_rule: Time exit must be between 1 and 100,000 bars."},
      {"21 position size below 1", [](auto& f) { f.rules.position_size_pct = 0.99; },
       "invalid_rule: Position size must be between 1 and 100 percent."},
  };
  return rows;
}

TEST(SimulationChecks, EachCheckAloneFails) {
  for (const auto& row : check_rows()) {
    // A fresh fixture per row keeps the faults apart, so each message comes from that row's fault
    // alone.
    SimulationFixture f = valid();
    row.fault(f);
    EXPECT_EQ(outcome(f), row.expected) << row.name;
  }
}

// Faults are added from the last check to the first: each new one wins over all the later ones.
TEST(SimulationChecks, EarlierCheckWins) {
  // One fixture lives through the whole loop and collects the faults. A row that writes a field
  // already set replaces it: row 10 puts a 0 percent stop where row 11 had an ATR stop. At the end
  // row 1 clears the bars, and the bar count is reported although every per-bar list now has the
  // wrong length too.
  SimulationFixture f = valid();
  const auto& rows = check_rows();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    row->fault(f);
    EXPECT_EQ(outcome(f), row->expected) << row->name;
  }
}

TEST(SimulationChecks, FurtherFailures) {
  struct Case {
    const char* name;
    std::function<void(SimulationFixture&)> fault;
    const char* expected;
  };
  const Case cases[] = {
      {"too many bars", [](auto& f) { f = SimulationFixture::flat(100'001, 100); },
       "bar_count: Between 1 and 100000 bars are required."},
      {"first bad bar is named",
       [](auto& f) {
         // Bars 3 and 1 are both bad, by a zero price and by NaN, and the message must name the
         // lower index, whatever order they were set in.
         f.bars[3].open = 0;
         f.bars[1].close = kNaN;
       },
       "invalid_bar: Bar 1 must have positive finite prices with low <= open, close <= high."},
      {"low above open",
       [](auto& f) {
         f.bars[0].low = 100.5;
         // Raising the high to 101 keeps low <= high, which leaves the low of 100.5 above the open
         // of 100 as the fault.
         f.bars[0].high = 101;
       },
       "invalid_bar: Bar 0 must have positive finite prices with low <= open, close <= high."},
      {"entry signals short", [](auto& f) { f.entries.pop_back(); },
       "length_mismatch: Signals, ATR, levels and open times must have one value per bar."},
      {"open times long",
       [](auto& f) {
         // Five increasing times for four bars: a list that is too long fails just like a short
         // one, and the order of the times gives no other reason to fail.
         f.times = std::vector<std::int64_t>{1, 2, 3, 4, 5};
       },
       "length_mismatch: Signals, ATR, levels and open times must have one value per bar."},
      {"NaN target level",
       [](auto& f) {
         f.targets = composition::Observations::from({1, 1, 1, kNaN});
       },
       "invalid_level: Stop and target levels must be finite."},
      {"falling open times",
       [](auto& f) {
         f.times = std::vector<std::int64_t>{0, 10, 5, 20};
       },
       "invalid_times: Open times must increase from bar to bar."},
      {"capital above 1e12", [](auto& f) { f.capital = 1.5e12; },
       "invalid_capital: Initial capital must be between 1 and 1e12."},
      {"negative slippage", [](auto& f) { f.slippage_pct = -0.1; },
       "invalid_costs: Fee and slippage must be between 0 and 5 percent."},
      {"NaN ATR stop", [](auto& f) { f.rules.stop_loss = StopRule::atr(kNaN); },
       "invalid_rule: Stop loss distance must be between 0.01 and 99."},
      {"daily offset 14.5",
       [](auto& f) {
         // The entry count 1 is valid, so the offset past 14 is what fails. The next case turns
         // this round, with a valid offset and 1,001 entries.
         f.rules.daily_limit = DailyLimit{1, 14.5};
       },
       "invalid_rule: The daily limit must allow 1 to 1,000 entries with a UTC offset from -12 to 14 hours."},
      {"daily limit 1,001",
       [](auto& f) {
         f.rules.daily_limit = DailyLimit{1'001, 0};
       },
       "invalid_rule: The daily limit must allow 1 to 1,000 entries with a UTC offset from -12 to 14 hours."},
      {"disabled risk multiple of 0",
       [](auto& f) {
         f.rules.take_profit = TargetRule::risk_multiple(0);
         f.disabled.push_back(RiskRule::take_profit);
       },
       "invalid_rule: Take profit must be between 0.01 and 10,000."},
      {"time exit of 100,001", [](auto& f) { f.rules.time_exit_bars = 100'001; },
       "invalid_rule: Time exit must be between 1 and 100,000 bars."},
      {"position size NaN", [](auto& f) { f.rules.position_size_pct = kNaN; },
       "invalid_rule: Position size must be between 1 and 100 percent."},
  };
  for (const auto& c : cases) {
    SimulationFixture f = valid();
    c.fault(f);
    EXPECT_EQ(outcome(f), c.expected) << c.name;
  }
}

// Long lists are scanned in blocks: a fault is found wherever it lies, the first of several is
// named, and the checks keep their order.
TEST(SimulationChecks, FaultsInLongLists) {
  // The cases are built around blocks of 64: bars 63 and 64 sit on either side of a boundary, 130
  // and 140 share the block 128 to 191, and 999 lies in the last, partly filled block, since 1,000
  // = 15 x 64 + 40.
  constexpr std::size_t kBars = 1'000;
  auto bar_fault = [](std::size_t i) {
    return "invalid_bar: Bar " + std::to_string(i) +
           " must have positive finite prices with low <= open, close <= high.";
  };
  // Every value is 1, which passes as an ATR and as a level, so the one value set at `at` is the
  // only fault.
  auto series = [](std::size_t at, double value) {
    composition::Observations o(std::vector<double>(kBars, 1));
    o.set(at, value);
    return o;
  };
  auto times = [] {
    std::vector<std::int64_t> t(kBars);
    // One-minute steps in milliseconds from 0, so the list is valid until a case changes an entry;
    // bar 999 opens at 59,940,000.
    for (std::size_t i = 0; i < kBars; ++i) t[i] = static_cast<std::int64_t>(i) * 60'000;
    return t;
  };
  // `expected` is a std::string here because bar_fault builds its text at run time; a const char*
  // into that temporary would dangle.
  struct Case {
    const char* name;
    std::function<void(SimulationFixture&)> fault;
    std::string expected;
  };
  const Case cases[] = {
      {"bad bar at the end of a block", [](auto& f) { f.bars[63].low = 0; }, bar_fault(63)},
      {"bad bar at the start of a block", [](auto& f) { f.bars[64].high = kInf; }, bar_fault(64)},
      {"bad last bar", [](auto& f) { f.bars[999].close = 101; }, bar_fault(999)},
      {"first of two bad bars in one block",
       [](auto& f) {
         // The later bar is broken first and in a different way (NaN against a low above the
         // open), so neither the order of setting nor the kind of fault decides which bar is
         // named.
         f.bars[140].open = kNaN;
         f.bars[130].low = 100.5;
       },
       bar_fault(130)},
      {"bad bar before a short list",
       [](auto& f) {
         // The bad bar is far into the list and the entries are one short, yet the bar is
         // reported: the bars are judged before the list lengths.
         f.bars[900].low = -1;
         f.entries.pop_back();
       },
       bar_fault(900)},
      {"NaN ATR late", [&](auto& f) { f.atr = series(700, kNaN); },
       "invalid_atr: ATR values must be finite and non-negative."},
      {"minus infinite ATR", [&](auto& f) { f.atr = series(65, -kInf); },
       "invalid_atr: ATR values must be finite and non-negative."},
      {"minus infinite stop level", [&](auto& f) { f.stops = series(500, -kInf); },
       "invalid_level: Stop and target levels must be finite."},
      {"infinite target level last", [&](auto& f) { f.targets = series(999, kInf); },
       "invalid_level: Stop and target levels must be finite."},
      {"ATR before level",
       [&](auto& f) {
         // The bad target comes at bar 10, long before the bad ATR at bar 990, but the ATR error
         // wins. The order goes by series and not by bar, so a scan that merged the series bar by
         // bar would fail here.
         f.targets = series(10, kNaN);
         f.atr = series(990, -1);
       },
       "invalid_atr: ATR values must be finite and non-negative."},
      {"repeated last open time",
       [&](auto& f) {
         // Only the last pair is wrong: bar 999 takes bar 998's time, 59,880,000. A scan that
         // stops one pair early would miss it.
         f.times = times();
         (*f.times)[999] = (*f.times)[998];
       },
       "invalid_times: Open times must increase from bar to bar."},
      {"level before time",
       [&](auto& f) {
         // Bar 3 is then set back to 0, below bar 2's 120,000. The NaN stop at bar 998 must still
         // be the one reported, since levels are checked before times.
         f.times = times();
         (*f.times)[3] = 0;
         f.stops = series(998, kNaN);
       },
       "invalid_level: Stop and target levels must be finite."},
  };
  for (const auto& c : cases) {
    SimulationFixture f = SimulationFixture::flat(kBars, 100);
    c.fault(f);
    EXPECT_EQ(outcome(f), c.expected) << c.name;
  }
}

// Each case sits on a limit or uses a value that is unusual but allowed. "ok" also means that the
// run finished without a numeric overflow, not just that the checks passed.
TEST(SimulationChecks, LimitsThatPass) {
  struct Case {
    const char* name;
    std::function<void(SimulationFixture&)> change;
  };
  const Case cases[] = {
      {"100,000 bars", [](auto& f) { f = SimulationFixture::flat(100'000, 100); }},
      {"start at the bar count", [](auto& f) { f.first_tradable_bar = 4; }},
      {"capital 1", [](auto& f) { f.capital = 1; }},
      {"capital 1e12", [](auto& f) { f.capital = 1e12; }},
      {"costs 5 and 0",
       [](auto& f) {
         f.fee_pct = 5;
         f.slippage_pct = 0;
       }},
      {"zero ATR and an unknown one",
       [](auto& f) {
         // Zero is a valid ATR, as only negative or non-finite known values are refused.
         f.atr = composition::Observations::from({0, std::nullopt, 0, 1});
       }},
      {"negative and unknown levels",
       [](auto& f) {
         // Levels need only be finite, so -5 and 0 pass although no bar price may be that low.
         f.stops = composition::Observations::from({-5, std::nullopt, 0, 1});
       }},
      {"stop loss 0.01", [](auto& f) { f.rules.stop_loss = StopRule::percent(0.01); }},
      {"trailing 99 by ATR",
       [](auto& f) {
         f.rules.trailing_stop = StopRule::atr(99);
         // The distance 99 is the upper limit, and an ATR stop also needs a series with one value
         // for each of the four bars.
         f.atr = composition::Observations(std::vector<double>(4, 1));
       }},
      {"daily limit 1,000 at -12",
       [](auto& f) {
         // Pairs the highest entry count with the lowest offset; the next daily limit case pairs
         // the lowest count with the highest offset. Times one millisecond apart are enough to
         // count as increasing.
         f.rules.daily_limit = DailyLimit{1'000, -12};
         f.times = std::vector<std::int64_t>{0, 1, 2, 3};
       }},
      {"daily limit 1 at 14",
       [](auto& f) {
         f.rules.daily_limit = DailyLimit{1, 14};
         f.times = std::vector<std::int64_t>{0, 1, 2, 3};
       }},
      {"take profit 10,000", [](auto& f) { f.rules.take_profit = TargetRule::percent(10'000); }},
      {"risk multiple with a disabled stop",
       [](auto& f) {
         f.rules.stop_loss = StopRule::percent(1);
         f.rules.take_profit = TargetRule::risk_multiple(0.01);
         // A stop loss that is set but switched off still satisfies the risk multiple, unlike row
         // 19, where it is absent. The multiple 0.01 is also the smallest take profit allowed.
         f.disabled.push_back(RiskRule::stop_loss);
       }},
      {"time exit 100,000", [](auto& f) { f.rules.time_exit_bars = 100'000; }},
      {"position size 1", [](auto& f) { f.rules.position_size_pct = 1; }},
  };
  for (const auto& c : cases) {
    SimulationFixture f = valid();
    c.change(f);
    EXPECT_EQ(outcome(f), "ok") << c.name;
  }
}

}  // namespace
}  // namespace velmar::simulation
