/*
 * Checks the choice of headline with a table of facts and the exact sentence each must give. The
 * rows follow the order of the rules, and each starts from facts that would also satisfy other
 * rules, so a swapped pair of tests in the function shows up as a wrong sentence.
 */
#include "mql5/lib/headline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar::mql5 {
namespace {

using enum ProgramKind;

TEST(ChooseHeadline, TakesTheFirstCaseThatHolds) {
  struct Case {
    HeadlineFacts facts;
    std::string headline;
  };
  // Every flag set: each case below clears one more to reach the next rule.
  const HeadlineFacts full{expert, true, true, true, true, true, 2, 3, 4};
  // Changes a copy and leaves the full facts as they are, so rows don't affect one another.
  const auto with = [&](auto change) {
    HeadlineFacts f = full;
    change(f);
    return f;
  };
  // The counts 2, 3 and 4 are exact, different and unsupported, which gives 2 + 3 = 5 of 9 in the
  // sentences. The last row sets unsupported to 0 and so expects "All 5".
  const std::vector<Case> cases = {
      {with([](auto& f) { f.kind = indicator; }),
       "This file is an indicator, not an Expert Advisor. VELMAR reads strategies that place orders from OnTick."},
      {with([](auto& f) { f.kind = script; }),
       "This file is a script, not an Expert Advisor. VELMAR reads strategies that place orders from OnTick."},
      {with([](auto& f) { f.kind = unknown; }),
       "VELMAR found no Expert Advisor in this text. It reads MQL5 code with an OnTick function."},
      {full, "This Expert Advisor has more code paths than VELMAR follows. What it read is listed below."},
      {with([](auto& f) { f.steps_ran_out = f.traded = false; }),
       "VELMAR found no order in this code, so there is nothing to backtest."},
      {with([](auto& f) { f.steps_ran_out = f.graph = f.buys = false; }),
       "This Expert Advisor never buys. VELMAR simulates the long side only."},
      {with([](auto& f) { f.steps_ran_out = f.graph = false; }),
       "VELMAR cannot build the entry of this Expert Advisor yet. 5 of its 9 pieces have an equivalent."},
      {with([](auto& f) { f.steps_ran_out = f.graph = f.entry_reads_candles = false; }),
       "The only entry conditions VELMAR can build are times of day. They say when the code may trade, not what makes "
       "it buy, so VELMAR offers no graph. 5 of its 9 pieces have an equivalent."},
      {with([](auto& f) { f.steps_ran_out = false; }),
       "VELMAR can build 5 of 9 pieces. The graph keeps the long entry it can read and leaves the rest out, so it is "
       "not the same strategy."},
      {with([](auto& f) { f.steps_ran_out = false, f.unsupported = 0; }),
       "VELMAR can build this Expert Advisor. All 5 pieces have an equivalent."},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the two printed sentences tell which
  // row failed.
  for (const Case& c : cases) EXPECT_EQ(choose_headline(c.facts), c.headline);
}

}  // namespace
}  // namespace velmar::mql5
