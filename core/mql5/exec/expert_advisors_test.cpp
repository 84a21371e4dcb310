// The Expert Advisors of testdata/: their handlers run to the end, within the budget, and leave
// the executor as they found it.
#include <gtest/gtest.h>

#include <string>

#include "mql5/exec/calls.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/parser/program_parser.hpp"
#include "support/files.hpp"

namespace velmar::mql5 {
namespace {

class ExpertAdvisorRuns : public ::testing::TestWithParam<const char*> {};

TEST_P(ExpertAdvisorRuns, HandlersRunWithinTheBudget) {
  const auto source =
      support::read_file(std::string(VELMAR_SOURCE_DIR) + "/core/mql5/testdata/" + GetParam(), "test");
  ASSERT_TRUE(source.has_value());
  const Mql5Program program = parse_program(*source);
  Mql5Executor executor(program, *source, 0.0001);
  // One executor serves the four calls in turn, so the second OnTick starts from the globals the
  // first one left, and nothing gives statements back in between.
  for (const char* handler : {"OnInit", "OnTick", "OnTick", "OnTimer"}) {
    const auto f = executor.functions.find(handler);
    if (f == executor.functions.end()) continue;
    // Trades and decided inputs are recorded for the ticks and the timer but not for OnInit.
    executor.recording = std::string_view(handler) != "OnInit";
    (void)call_function(executor, *f->second, {}, std::nullopt, f->second->span);
    // Only the globals frame may remain after a call. A frame, condition, return list or nesting
    // count left behind would carry over into the next handler.
    EXPECT_EQ(executor.state.frames.size(), 1u) << handler;
    EXPECT_TRUE(executor.state.frames.front().conds.empty()) << handler;
    EXPECT_TRUE(executor.return_paths.empty()) << handler;
    EXPECT_EQ(executor.nesting, 0u) << handler;
  }
  // What remains of the single budget of 300,000 statements after all the handlers above.
  EXPECT_GT(executor.budget, 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, ExpertAdvisorRuns,
                         ::testing::Values("ma_cross_trade.mq5", "rsi_reversal_classes.mq5", "mql4_style_orders.mq5",
                                           "session_breakout.mq5"));

}  // namespace
}  // namespace velmar::mql5
