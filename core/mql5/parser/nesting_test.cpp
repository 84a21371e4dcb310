// The nesting limit, and hostile files that would drive an unbounded parser off its stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "mql5/parser/internal/tree_sketch.hpp"
#include "mql5/parser/program_parser.hpp"

namespace velmar::mql5 {
namespace {

// Reserving first avoids regrowing the string for the inputs below, which repeat a piece up to
// 100,000 times.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

std::string in_function(const std::string& statements) { return "void f() {\n" + statements + "\n}\n"; }

// Runs `task` on a thread with a 1 MiB stack: a recursion that follows the input's nesting would
// need many times that for the inputs below, while the bounded parser stays well inside it.
void on_small_stack(const std::function<void()>& task) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, std::size_t{1} << 20), 0);
  pthread_t thread;
  // pthread_create() takes a plain function pointer, so the lambda captures nothing and receives
  // the task through its void* argument. The const cast away for the call is restored here before
  // the task runs.
  const auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&task)), 0);
  // The thread uses `task` and whatever it captured by reference from the caller, so it must
  // finish before this function returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

StmtKind first_statement_kind(const std::string& source) {
  // A failed ASSERT inside the lambda leaves only the lambda. The kind then stays Empty, which
  // none of the callers expects, so their own check fails as well.
  StmtKind kind = StmtKind::Empty;
  on_small_stack([&] {
    const Mql5Program p = parse_program(source);
    ASSERT_FALSE(p.functions.empty());
    ASSERT_FALSE(p.functions[0].body.empty());
    kind = p.functions[0].body[0].kind();
  });
  return kind;
}

// 148 pairs read and 149 do not, although kMaxNesting is 150: what stands around and inside the
// parentheses takes levels too. These numbers depend on where the parser counts a level.
TEST(NestingLimit, ParenthesesAroundAName) {
  EXPECT_EQ(first_statement_kind(in_function(repeat("(", 148) + "x" + repeat(")", 148) + ";")), StmtKind::Expr);
  EXPECT_EQ(first_statement_kind(in_function(repeat("(", 149) + "x" + repeat(")", 149) + ";")), StmtKind::Skipped);
}

TEST(NestingLimit, BlocksAroundAnEmptyStatement) {
  const std::string read = in_function(repeat("{", 149) + ";" + repeat("}", 149));
  const Mql5Program p = parse_program(read);
  const Mql5Stmt* s = &p.functions.at(0).body.at(0);
  // `s` starts at the outermost block, and 148 steps inward lead to the 149th, which holds the
  // empty statement. With the 149 blocks that statement makes 150 levels, just within the limit.
  for (int level = 1; level < 149; ++level) s = &s->as<stmt::Block>()->stmts.at(0);
  EXPECT_EQ(sketch(*s), "Block{Empty}");
  EXPECT_TRUE(p.skipped.empty());

  const std::string source = in_function(repeat("{", 150) + ";" + repeat("}", 150));
  const Mql5Program deep = parse_program(source);
  ASSERT_EQ(deep.skipped.size(), 1u);
  // With 150 blocks the ";" would be level 151. It alone is skipped, and the blocks around it are
  // still read.
  EXPECT_EQ(span_text(source, deep.skipped[0]), ";");
}

TEST(NestingLimit, AChainBuiltByALoopIsHeldToTheSameHeight) {
  const auto sum = [](std::size_t terms) { return in_function("x = a" + repeat(" + a", terms - 1) + ";"); };
  // x = a + ... + a: 149 terms make a tree 150 high with the assignment; 150 terms one higher.
  EXPECT_EQ(first_statement_kind(sum(149)), StmtKind::Expr);
  // The sum of 150 terms is itself 150 high, which branch() still allows. The assignment over it
  // is refused because its child's height is no longer below kMaxNesting, and so the whole
  // statement is skipped.
  EXPECT_EQ(first_statement_kind(sum(150)), StmtKind::Skipped);
}

struct HostileCase {
  // Becomes part of the test's name, so it must be unique in the list and hold only letters,
  // digits or underscores.
  std::string name;
  std::string statement;
};

class HostileNesting : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileNesting, IsSkippedWithoutRunningOffTheStack) {
  // The declaration of `after` is a marker: finding it in the tree proves that the parser got past
  // the statement before it.
  const std::string source = in_function(GetParam().statement + "\nint after;");
  on_small_stack([&] {
    const Mql5Program p = parse_program(source);
    ASSERT_EQ(p.functions.size(), 1u);
    EXPECT_FALSE(p.skipped.empty());
    // The parse goes on after it: `after` is read, in the body or (once a skip took a closing
    // brace with it) at the top level.
    const Mql5Stmt& last = p.functions[0].body.back();
    // The kind is checked first, since as<stmt::Decl>() has a declaration to give only for that
    // kind.
    const bool in_body = last.kind() == StmtKind::Decl && last.as<stmt::Decl>()->decls[0].name == "after";
    const bool global = !p.globals.empty() && p.globals.back().decl.name == "after";
    EXPECT_TRUE(in_body || global);
  });
}

// Far beyond kMaxNesting. Spread over 100,000 levels, a 1 MiB stack would leave about ten bytes
// for each, less than any real call frame needs.
constexpr std::size_t kDeep = 100'000;

// The cases reach the limit in two ways. Prefixes, parentheses, blocks and nested statements
// deepen the parse itself, while sums, commas, members, indexes and calls are built by a loop and
// are stopped by the height of their tree. The last argument names each test after its case
// instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Chains, HostileNesting,
    testing::Values(HostileCase{"Parentheses", repeat("(", kDeep) + "x" + repeat(")", kDeep) + ";"},
                    HostileCase{"Negations", repeat("-", kDeep) + "x;"},
                    HostileCase{"AddressOf", repeat("&", kDeep) + "x;"},
                    HostileCase{"Increments", repeat("++", kDeep) + "x;"},
                    HostileCase{"Casts", repeat("(int)", kDeep) + "x;"},
                    HostileCase{"Deletes", repeat("delete ", kDeep) + "p;"},
                    HostileCase{"Assignments", repeat("a = ", kDeep) + "b;"},
                    HostileCase{"ChoicesInTheMiddle", repeat("c ? ", kDeep) + "a" + repeat(" : b", kDeep) + ";"},
                    HostileCase{"ChoicesAtTheEnd", repeat("c ? a : ", kDeep) + "b;"},
                    HostileCase{"Sums", "x = a" + repeat(" + a", kDeep) + ";"},
                    HostileCase{"Commas", "x = a" + repeat(", a", kDeep) + ";"},
                    HostileCase{"Members", "x = a" + repeat(".b", kDeep) + ";"},
                    HostileCase{"Indexes", "x = a" + repeat("[0]", kDeep) + ";"},
                    HostileCase{"Calls", "x = f" + repeat("()", kDeep) + ";"},
                    HostileCase{"PostfixSteps", "i" + repeat("++", kDeep) + ";"},
                    HostileCase{"NestedCalls", repeat("f(", kDeep) + "x" + repeat(")", kDeep) + ";"},
                    HostileCase{"Initializers", "int a[] = " + repeat("{", kDeep) + repeat("}", kDeep) + ";"},
                    HostileCase{"Blocks", repeat("{", kDeep) + repeat("}", kDeep)},
                    HostileCase{"ElseIf", repeat("if (a) x(); else ", kDeep) + "y();"},
                    HostileCase{"Loops", repeat("while (a) ", kDeep) + "y();"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmar::mql5
