/*
 * Wraps short MQL5 statements in one function, parses the text with parse_program and compares the
 * result with expected strings. Each case checks the statement list as sketch_list renders it and
 * the source text behind every skipped span. The table-driven cases share one check, while the two
 * separate tests at the end look at byte spans and at where a function body ends. Source and
 * program travel together, since a span means nothing without the text it was measured in.
 */
#include <gtest/gtest.h>

#include <string>

#include "mql5/parser/internal/tree_sketch.hpp"
#include "mql5/parser/program_parser.hpp"

namespace velmar::mql5 {
namespace {

// A function around the statements, and a class that makes CFoo a type name.
const std::string kBefore = "class CFoo;\nvoid f() {\n";

struct Body {
  std::string source;
  Mql5Program program;

  // at(0) throws when the parser found no function, so the table-driven check asserts the function
  // count before it asks for the tree.
  [[nodiscard]] const std::vector<Mql5Stmt>& stmts() const { return program.functions.at(0).body; }
  [[nodiscard]] std::string tree() const { return sketch_list(stmts(), "; "); }
  // Gives the skipped code as owned strings in the order the parser skipped it, so a failed
  // comparison prints readable source instead of offsets.
  [[nodiscard]] std::vector<std::string> skipped() const {
    std::vector<std::string> texts;
    for (const ByteSpan& s : program.skipped) texts.emplace_back(span_text(source, s));
    return texts;
  }
};

// The text may hold braces of its own. One that closes f early must open another function at its
// end, because the brace appended here then closes that one.
Body body_of(const std::string& statements) {
  Body b{kBefore + statements + "\n}\n", {}};
  b.program = parse_program(b.source);
  return b;
}

// A case that leaves out the third value still checks something: the default empty list demands
// that nothing was skipped.
struct StmtCase {
  std::string text;
  std::string tree;
  std::vector<std::string> skipped = {};
};

class StatementTrees : public testing::TestWithParam<StmtCase> {};

TEST_P(StatementTrees, ParseAndSkip) {
  const StmtCase& c = GetParam();
  const Body b = body_of(c.text);
  // Stops the test here on a mismatch, since tree() and stmts() below read the first function.
  ASSERT_EQ(b.program.functions.size(), 1u) << c.text;
  EXPECT_EQ(b.tree(), c.tree) << c.text;
  EXPECT_EQ(b.skipped(), c.skipped) << c.text;
  // A skipped statement's span is the one recorded.
  std::size_t next = 0;
  for (const Mql5Stmt& s : b.stmts()) {
    // Pairs the n-th skipped statement with the n-th recorded span. The bound keeps the index
    // valid when fewer spans were recorded. Only top-level statements are visited, not those
    // nested in an If or Block.
    if (s.kind() == StmtKind::Skipped && next < b.skipped().size()) {
      EXPECT_EQ(span_text(b.source, s.span), b.skipped()[next++]) << c.text;
    }
  }
}

// A dangling else goes to the nearest if. A statement that fails is skipped up to and including
// its next semicolon, even inside an open brace: "switch (x) { a(); }" loses "switch (x) { a();"
// and the brace stays outside the span. Without a semicolon, as in "return a", the skip ends
// before the closing brace of f.
INSTANTIATE_TEST_SUITE_P(
    Control, StatementTrees,
    testing::Values(
        StmtCase{"if (a) b(); else c();", "If(a, Expr(Call(b, [])), Expr(Call(c, [])))"},
        StmtCase{"if (a) if (b) c(); else d();", "If(a, If(b, Expr(Call(c, [])), Expr(Call(d, []))))"},
        StmtCase{"if (a) { } else if (b) { x = 1; }", "If(a, Block{}, If(b, Block{Expr(Assign(x, 1))}))"},
        StmtCase{"if a b();", "Skipped", {"if a b();"}},
        StmtCase{"while (i < 3) i++;", "While(Binary(<, i, 3), Expr(IncDec(+1, i)))"},
        StmtCase{"do x++; while (x < 3);", "DoWhile(Expr(IncDec(+1, x)), Binary(<, x, 3))"},
        StmtCase{"do x++; while (x < 3) y;", "Skipped", {"do x++; while (x < 3) y;"}},
        StmtCase{"for (;;) {}", "For(-, -, [], Block{})"},
        StmtCase{"for (int i = 0, j = 1; i < n; i++, j++) ;",
                 "For(Decl[i: int = 0, j: int = 1], Binary(<, i, n), [IncDec(+1, i), IncDec(+1, j)], Empty)"},
        StmtCase{"for (i = 0; i < n; i++) s += a[i];",
                 "For(Expr(Assign(i, 0)), Binary(<, i, n), [IncDec(+1, i)], Expr(Assign(+, s, Index(a, i))))"},
        StmtCase{"for (i = 0; i < n) x;", "Skipped", {"for (i = 0; i < n) x;"}},
        StmtCase{"switch (x) { case 1: case 2: a(); break; default: b(); }",
                 "Switch(x, case 1: [], case 2: [Expr(Call(a, [])); Break], default: [Expr(Call(b, []))])"},
        StmtCase{"switch (m) { case MODE_A: { r = 1; } case Mode::B: ; }",
                 "Switch(m, case MODE_A: [Block{Expr(Assign(r, 1))}], case B: [Empty])"},
        StmtCase{"switch (x) { a(); }", "Skipped", {"switch (x) { a();"}},
        StmtCase{"switch (x) { default x; }", "Skipped", {"switch (x) { default x;"}},
        StmtCase{"return;", "Return"}, StmtCase{"return a;", "Return(a)"},
        StmtCase{"return a, b;", "Return(List[a, b])"}, StmtCase{"return a", "Skipped", {"return a"}},
        StmtCase{"break;", "Break"}, StmtCase{"break", "Skipped", {"break"}},
        StmtCase{"continue;", "Continue"}, StmtCase{"continue x;", "Skipped", {"continue x;"}},
        StmtCase{";", "Empty"}, StmtCase{"{ a; { b; } }", "Block{Expr(a); Block{Expr(b)}}"},
        StmtCase{"else x;", "Skipped", {"else x;"}}));

// "a * b;" is a multiplication because nothing declares a as a type, whereas "CFoo *p" declares a
// variable thanks to the class in kBefore.
INSTANTIATE_TEST_SUITE_P(
    Declarations, StatementTrees,
    testing::Values(
        StmtCase{"int x = 1, y;", "Decl[x: int = 1, y: int]"},
        StmtCase{"static int n = 0;", "Decl[static n: int = 0]"},
        StmtCase{"const static double k[] = {1};", "Decl[static k: double[] = List[1]]"},
        StmtCase{"const double k = 2;", "Decl[k: double = 2]"}, StmtCase{"double * p;", "Decl[p: double]"},
        StmtCase{"a * b;", "Expr(Binary(*, a, b))"}, StmtCase{"CTrade trade;", "Decl[trade: CTrade]"},
        StmtCase{"CFoo *p = new CFoo(1), &q;", "Decl[p: CFoo = Unreadable, q: CFoo]"},
        StmtCase{"Print(x);", "Expr(Call(Print, [x]))"},
        StmtCase{"int a[3][4] = {{1, 2}, {3},};", "Decl[a: int[] = List[List[1, 2], List[3]]]"},
        StmtCase{"double v[] = {};", "Decl[v: double[] = List[]]"},
        StmtCase{"CArrayObj list(10);", "Decl[list: CArrayObj]"},
        StmtCase{"string s = \"a\" \"b\";", "Decl[s: string = \"ab\"]"},
        StmtCase{"datetime t = D'2024.01.01';", "Decl[t: datetime = 0]"},
        StmtCase{"unsigned int u;", "Decl[u: int]"}, StmtCase{"int x", "Skipped", {"int x"}},
        StmtCase{"int a[] = {1 2};", "Skipped", {"int a[] = {1 2"}},
        StmtCase{"int a[] = {1; x;", "Skipped; Expr(x)", {"int a[] = {1;"}},
        StmtCase{"int x = ;", "Skipped", {"int x = ;"}},
        StmtCase{"A::B c;", "Skipped", {"A::B c;"}},
        StmtCase{"CArrayObj<CFoo> v;", "Expr(Binary(>, Binary(<, CArrayObj, CFoo), v))"},
        StmtCase{"x = a, b;", "Expr(List[Assign(x, a), b])"}));

// A skip ends after a semicolon or after a whole brace block, and reading resumes right there. So
// "a = f(1, ; 2); b;" yields two skipped pieces before b is read.
INSTANTIATE_TEST_SUITE_P(
    Recovery, StatementTrees,
    testing::Values(
        StmtCase{"x = = 2; y = 3;", "Skipped; Expr(Assign(y, 3))", {"x = = 2;"}},
        StmtCase{"foo bar baz { a; b; } c;", "Skipped; Expr(c)", {"foo bar baz { a; b; }"}},
        StmtCase{"a = f(1, ; 2); b;", "Skipped; Skipped; Expr(b)", {"a = f(1, ;", "2);"}},
        StmtCase{"p->x = 1; q;", "Skipped; Expr(q)", {"p->x = 1;"}},
        StmtCase{"@ $ a;", "Expr(a)"},
        StmtCase{"x = [1]; y;", "Skipped; Expr(y)", {"x = [1];"}}));

// The brace after "if (a)" must close f. If the missing branch swallowed it, "int g;" would land
// in the body of f instead of among the globals.
TEST(Statements, AnUnreadableThenLeavesTheClosingBraceToItsBlock) {
  const Body b = body_of("if (a) }\nint g;\nvoid h() {");
  EXPECT_EQ(b.tree(), "If(a, Skipped)");
  ASSERT_EQ(b.program.skipped.size(), 1u);
  const ByteSpan gap = b.program.skipped[0];
  // An empty span located at the brace shows that a skip was recorded without consuming anything.
  EXPECT_EQ(gap.start, gap.end);
  EXPECT_EQ(b.source[gap.start], '}');
  ASSERT_EQ(b.program.globals.size(), 1u);
  EXPECT_EQ(b.program.globals[0].decl.name, "g");
}

TEST(Statements, SpansRunFromTheFirstTokenToTheLast) {
  const Body b = body_of("if (a) b(); else c();\n  int x = 1, y[2];\n  for (;;) ;");
  ASSERT_EQ(b.stmts().size(), 3u);
  EXPECT_EQ(span_text(b.source, b.stmts()[0].span), "if (a) b(); else c();");
  EXPECT_EQ(span_text(b.source, b.stmts()[1].span), "int x = 1, y[2];");
  EXPECT_EQ(span_text(b.source, b.stmts()[2].span), "for (;;) ;");
  const auto& decls = b.stmts()[1].as<stmt::Decl>()->decls;
  // A declarator's span leaves out the shared type and the comma or semicolon after it.
  EXPECT_EQ(span_text(b.source, decls[0].span), "x = 1");
  EXPECT_EQ(span_text(b.source, decls[1].span), "y[2]");
  EXPECT_TRUE(decls[1].is_array);
  EXPECT_FALSE(decls[0].is_array);
}

}  // namespace
}  // namespace velmar::mql5
