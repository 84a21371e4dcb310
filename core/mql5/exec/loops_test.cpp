/*
 * Runs small MQL5 programs whose OnTick holds loops and compares the globals they leave with the
 * expected symbolic values. LoopRun seeds the array and the count before it calls OnTick, so one
 * loop shape can be tried on a copy of prices or of an indicator. Expected reasons name source
 * lines, so the layout of the program strings matters to the tests.
 */
#include "mql5/exec/loops.hpp"

#include <gtest/gtest.h>

#include <string>

#include "mql5/exec/testing/exec_fixture.hpp"
#include "mql5/exec/variable_access.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

// The defaults, a count of 10 and a start of 1, are the ones highest_highs() expects back.
V copied(ArrayCopy::Source source, std::optional<std::int64_t> count = 10, std::int64_t start = 1) {
  return V::CopiedArray{Shared(ArrayCopy{count, std::move(source), start, true})};
}
V copied_highs() { return copied(ArrayCopy::Prices{TimeframeArg::chart(), SymbolArg::chart(), PriceField::high}); }
V highest_highs(bool highest = true) {
  return S(S::Extreme{TimeframeArg::chart(), SymbolArg::chart(), 10, 1, highest, PriceField::high});
}

// OnTick with `before` and then the loop; `buf` holds `array` and `n` the count a copy reports.
struct LoopRun {
  LoopRun(const std::string& before, const std::string& loop, const V& array = copied_highs())
      : p("double buf[];\ndouble acc;\nint n;\ndouble seen_i;\n"
          "void OnTick() { " + before + "\n" + loop + "\nseen_i = i; }\n") {
    write_place(p.executor, Place::global("buf"), array);
    // An unknown n is still accepted as the loop's bound, while a literal bound is recognised at
    // 10, the copied count, and not at 9.
    write_place(p.executor, Place::global("n"), V::unknown(K::bookkeeping, "how many values were copied"));
    (void)p.call("OnTick");
  }
  Program p;
};

const V in_loop_on_line_6 = unknown_value(K::loop, "line 6");

TEST(LoopTest, ALoopThatOnlyFindsAnExtremeOfACopyBecomesTheExtreme) {
  struct Case {
    const char* before;
    const char* loop;
    V acc;
  };
  // The rejected shapes can end in something other than the extreme: starting at 1 with acc at 0
  // skips buf[0], a step of 2 skips every second element, `<=` goes one past the count, 9 leaves
  // out the last of 10, and an acc of 5 beats highs below it.
  const Case cases[] = {
      {"acc = -1e300; int i;", "for (i = 0; i < n; i++) { if (buf[i] > acc) acc = buf[i]; }", highest_highs()},
      {"acc = 0; int i;", "for (i = 0; i < n; ++i) if (acc < buf[i]) { acc = buf[i]; }", highest_highs()},
      {"acc = 0; int i;", "for (i = 0; i < 10; i += 1) acc = MathMax(acc, buf[i]);", highest_highs()},
      {"acc = 1e300; int i;", "for (i = 0; i < n; i++) acc = fmin(buf[i], acc);", highest_highs(false)},
      {"acc = buf[0]; int i;", "for (i = 1; i < n; i++) { if (buf[i] >= acc) acc = buf[i]; }", highest_highs()},
      // Not recognised: the loop runs once and what it changed is unknown.
      {"acc = 0; int i;", "for (i = 1; i < n; i++) { if (buf[i] > acc) acc = buf[i]; }", in_loop_on_line_6},
      {"acc = 0; int i;", "for (i = 0; i < n; i += 2) { if (buf[i] > acc) acc = buf[i]; }", in_loop_on_line_6},
      {"acc = 0; int i;", "for (i = 0; i <= n; i++) { if (buf[i] > acc) acc = buf[i]; }", in_loop_on_line_6},
      {"acc = 0; int i;", "for (i = 0; i < 9; i++) { if (buf[i] > acc) acc = buf[i]; }", in_loop_on_line_6},
      {"acc = 5; int i;", "for (i = 0; i < n; i++) { if (buf[i] > acc) acc = buf[i]; }", in_loop_on_line_6},
  };
  for (const Case& c : cases) {
    LoopRun run(c.before, c.loop);
    EXPECT_TRUE(same_value(run.p.global("acc"), c.acc)) << c.loop;
    // The counter becomes unknown either way; the expected acc tells which reason it carries.
    const bool recognised = !c.acc.is<V::Unknown>();
    EXPECT_TRUE(same_value(run.p.global("seen_i"),
                           recognised ? unknown_value(K::loop, "a loop counter") : in_loop_on_line_6))
        << c.loop;
  }
}

// The loop has a recognised shape, but over indicator values the reason names the indicator's
// extreme and not the loop's line.
TEST(LoopTest, TheExtremeOfAnIndicatorCopyIsUnknown) {
  IndicatorCall rsi;
  rsi.name = "iRSI";
  const V buffers = copied(ArrayCopy::IndicatorBuffer{Shared(std::move(rsi)), 0});
  LoopRun run("acc = 0; int i;", "for (i = 0; i < n; i++) if (buf[i] > acc) acc = buf[i];", buffers);
  EXPECT_TRUE(is_unknown(run.p.global("acc"), {{K::untraced, "the extreme of an indicator over several candles"}}));
}

TEST(LoopTest, AnyOtherLoopRunsOnceAndWhatItChangesIsUnknown) {
  Program p(
      "double sum = 0;\ndouble k = 3;\ndouble open_count = 0;\ndouble w = 0, d = 0, b = 0;\n"
      "void OnTick() {\n"
      "  for (int i = 0; i < 10; i++) sum = sum + k;\n"
      "  for (int j = 0; j < 10; j++) { if (PositionSelectByTicket(j)) open_count++; }\n"
      "  while (w < 5) w = w + 1;\n"
      "  do d = d + 1; while (d < 5);\n"
      "  for (;;) { b = 1; break; }\n"
      "}\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(same_value(p.global("sum"), unknown_value(K::loop, "line 6")));
  EXPECT_TRUE(same_value(p.global("k"), num(3)));  // only read
  EXPECT_TRUE(same_value(p.global("open_count"), unknown_value(K::open_positions)));
  EXPECT_TRUE(same_value(p.global("w"), unknown_value(K::loop, "line 8")));
  EXPECT_TRUE(same_value(p.global("d"), unknown_value(K::loop, "line 9")));
  EXPECT_TRUE(same_value(p.global("b"), unknown_value(K::loop, "line 10")));
  // Conditions met inside a loop body, such as the selected position, do not stay on the path.
  EXPECT_TRUE(p.executor.innermost().conds.empty());

  for (const auto& [start, line] : {std::pair("", "line 1"), std::pair("\n\n\n", "line 4")}) {
    Program q(std::string(start) + "void OnTick() { for (int i = 0; i < 3; i++) x = x + 1; } double x;");
    (void)q.call("OnTick");
    EXPECT_TRUE(same_value(q.global("x"), unknown_value(K::loop, line)));
  }
}

}  // namespace
}  // namespace velmar::mql5
