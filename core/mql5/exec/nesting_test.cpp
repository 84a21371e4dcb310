// Hostile programs: the deepest calls, blocks and expressions the reader lets through, on the
// stack the translation's thread has.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "mql5/exec/testing/exec_fixture.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;

void on_thread_stack(std::size_t bytes, const std::function<void()>& task) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  const auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&task)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// `count` functions, each calling the next from inside `blocks` nested ifs with blocks and an
// expression `depth` operators high.
std::string deep_program(int blocks, int depth, int count = 41) {
  std::string code;
  for (int i = 1; i <= count; ++i) {
    const std::string next = i < count ? "f" + std::to_string(i + 1) + "()" : "1";
    code += "double f" + std::to_string(i) + "() {\n" + repeat("if (Close[1] > 0) {", blocks) + "return " +
            repeat("1 + (", depth) + next + repeat(")", depth) + ";" + repeat("}", blocks) + "\nreturn 0; }\n";
  }
  return code;
}

TEST(ExecNestingTest, TheDeepestCallsBlocksAndExpressionsFitTheStackOfTheTranslationThread) {
  for (const auto& [blocks, depth] : {std::pair(70, 2), std::pair(2, 140), std::pair(35, 70)}) {
    on_thread_stack(std::size_t{8} << 20, [&, blocks = blocks, depth = depth] {
      Program p(deep_program(blocks, depth));
      // Past the limits the innermost calls give up; the outer ones go on with what they gave.
      EXPECT_TRUE(p.call("f1").is<V::Unknown>());
      EXPECT_EQ(p.executor.state.frames.size(), 1u);
      EXPECT_EQ(p.executor.nesting, 0u);
    });
  }
}

TEST(ExecNestingTest, CodeWithinTheNestingLimitRunsWhole) {
  Program p(deep_program(0, 10, 40));
  EXPECT_TRUE(same_value(p.call("f1"), num(39 * 10 + 11)));
  // 40 calls with 70 operators each are more expressions under way than the limit lets through.
  Program deeper(deep_program(0, 70, 40));
  EXPECT_TRUE(is_unknown(deeper.call("f1"), {{ReasonKind::too_many_cases, ""}}));
}

TEST(ExecNestingTest, BuiltInsNestedAsDeepAsTheLimitFitTheStackOfTheTranslationThread) {
  // Each built-in around the next, 100 deep in each of 41 functions: past the limit of
  // expressions under way. The early names, the indicators, the later names and the methods.
  const std::pair<const char*, const char*> nestings[] = {
      {"MathMax(1, ", ")"},
      {"iMA(_Symbol, 0, ", ")"},
      {"CopyBuffer(", ", 0, 0, 3, b)"},
      {"CopyClose(_Symbol, 0, ", ", 3, b)"},
      {"ArraySetAsSeries(b, ", ")"},
      {"ArrayMaximum(b, ", ")"},
      {"TimeToStruct(", ", dt)"},
      {"SymbolInfoDouble(_Symbol, ", ")"},
      {"SymbolInfoTick(", ", tick)"},
      {"OrderSend(_Symbol, ", ", 1, 2, 3, 4, 5)"},
      {"OrderClose(", ")"},
      {"OrderCalcProfit(", ", out)"},
      {"trade.Buy(", ", _Symbol, 0, 1, 2)"},
      {"trade.PositionOpen(_Symbol, ", ", 1, 2, 3, 4)"},
      {"trade.BuyLimit(", ")"},
      {"trade.PositionModify(1, ", ", 2)"},
      {"w.Draw(", ")"},
  };
  for (const auto& [open, close] : nestings) {
    std::string code = "CTrade trade;\nCWidget w;\ndouble b[];\n";
    for (int i = 1; i <= 41; ++i) {
      const std::string next = i < 41 ? "f" + std::to_string(i + 1) + "()" : "1";
      code += "double f" + std::to_string(i) + "() { return " + repeat(open, 100) + next + repeat(close, 100) + "; }\n";
    }
    on_thread_stack(std::size_t{8} << 20, [&] {
      Program p(code);
      p.executor.recording = true;
      (void)p.call("f1");
      EXPECT_EQ(p.executor.nesting, 0u) << open;
    });
  }
}

}  // namespace
}  // namespace velmar::mql5
