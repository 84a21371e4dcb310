/*
 * Runs small MQL5 sources through preprocess() and compares the surviving lines, the undecided
 * spans and the recorded defines with expected text. Spans are turned back into source text before
 * comparing, so a table row states what a span covers instead of its offsets. The branch and
 * define tables also pass their output through expect_offsets_kept, which ties it to the source
 * byte by byte. Conditions are tested a second time through eval_if_condition, with a fixed set of
 * defined names and no lines around them.
 */
#include "mql5/lexer/preprocessor.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/text.hpp"

namespace velmar::mql5 {
namespace {

// The end of a span is exclusive, so its length is end minus start with no correction.
std::string_view span_text(std::string_view source, ByteSpan span) {
  return source.substr(span.start, span.end - span.start);
}

// The copied lines of the preprocessed text, trimmed, joined by "|"; blank lines left out.
std::string kept_lines(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line feed runs to the end of the text; start then becomes size + 1,
    // which ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string_view line = support::trim_white_space(std::string_view(text).substr(start, end - start));
    // A blanked line is nothing but spaces once preprocessed, so trimming empties it and it adds
    // no separator. Two kept lines with a blanked one between them give "a();|b();".
    if (!line.empty()) out += (out.empty() ? "" : "|") + std::string(line);
    start = end + 1;
  }
  return out;
}

// Every byte of the output is the source's byte or a space, and CR and LF never move.
void expect_offsets_kept(std::string_view source, const std::string& text) {
  // The sizes must agree before the loop, because text is indexed by source offsets. A failed
  // ASSERT leaves this helper but not the test that called it.
  ASSERT_EQ(text.size(), source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    const bool line_break = source[i] == '\r' || source[i] == '\n';
    if (line_break) EXPECT_EQ(text[i], source[i]) << "offset " << i;
    else EXPECT_TRUE(text[i] == source[i] || text[i] == ' ') << "offset " << i;
  }
}

// One source with its two expected results: kept is in the form kept_lines() gives, and undecided
// holds the source text of the spans in source order. A line dropped by a decided condition
// appears in neither.
struct BranchCase {
  std::string source;
  std::string kept;
  std::vector<std::string> undecided;
};

class PreprocessorBranches : public testing::TestWithParam<BranchCase> {};

// Lines of an undecided branch are blank in the text and are reported through their spans, so both
// results are needed to tell "undecided" from "inactive".
TEST_P(PreprocessorBranches, KeepBlankAndMark) {
  const BranchCase& c = GetParam();
  const PreprocessedSource pre = preprocess(c.source);
  expect_offsets_kept(c.source, pre.text);
  EXPECT_EQ(kept_lines(pre.text), c.kept) << c.source;
  std::vector<std::string> undecided;
  // The spans are cut from the source and not from pre.text, where those bytes are already spaces.
  for (const ByteSpan& s : pre.undecided) undecided.emplace_back(span_text(c.source, s));
  EXPECT_EQ(undecided, c.undecided) << c.source;
}

// Neighbouring undecided lines form one span, from the first byte that is not white space to the
// last: "a();\n\n   b();" keeps its inner blank line and indentation but not the final CR.
// Separate #if blocks, and the two sides of an #else, give separate spans. A number too large for
// 64 bits is undecided, while -0 counts as 0 and drops its branch.
INSTANTIATE_TEST_SUITE_P(
    Conditions, PreprocessorBranches,
    testing::Values(
        BranchCase{"#if 0\na();\n#else\nb();\n#endif\n", "b();", {}},
        BranchCase{"#ifdef __MQL5__\na();\n#else\nb();\n#endif\n", "a();", {}},
        BranchCase{"#ifdef __MQL4__\na();\n#endif\nc();\n", "c();", {}},
        BranchCase{"#ifndef __MQL4__\na();\n#endif\n", "a();", {}},
        BranchCase{"#ifdef __MQL5__ // five\na();\n#endif", "a();", {}},
        BranchCase{"#if __MQL5__\na();\n\n   b();\r\n#endif\nc();\n", "c();", {"a();\n\n   b();"}},
        BranchCase{"#if X > 1\na();\n#else\nb();\n#endif\n", "", {"a();", "b();"}},
        BranchCase{"#if defined(A) && defined(B)\na();\n#endif\n", "", {"a();"}},
        BranchCase{"#if !defined(A)\na();\n#endif\n", "a();", {}},
        BranchCase{"#if (1)\na();\n#endif\n", "a();", {}},
        BranchCase{"#if ()\na();\n#endif\n", "", {"a();"}},
        BranchCase{"#if -0\na();\n#endif\nb();", "b();", {}},
        BranchCase{"#if 99999999999999999999\na();\n#endif\n", "", {"a();"}},
        BranchCase{"#if 1 // on\na();\n#endif\n", "a();", {}},
        BranchCase{"#if X\na();\n#endif\n#if Y\nb();\n#endif\n", "", {"a();", "b();"}},
        BranchCase{"#if X\n  a(); // one\n  b();\n#endif\n", "", {"a(); // one\n  b();"}}));

// Once a condition in a chain is undecided, the later branches are undecided too, even "#elif 1",
// since the first may already have been taken. After a decided branch was taken, a later "#elif 1"
// is inactive. An inactive parent silences whatever is nested in it, and an inactive block inside
// an undecided one is left out of the spans. A #define inside an undecided branch does not define
// its name, so the #ifdef FLAG after it is false. Stray #endif, #else and #elif lines change
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Chains, PreprocessorBranches,
    testing::Values(
        BranchCase{"#if 0\n#if 1\na();\n#endif\nb();\n#endif\nc();\n", "c();", {}},
        BranchCase{"#if 0\na();\n#elif 1\nb();\n#elif 1\nc();\n#else\nd();\n#endif\n", "b();", {}},
        BranchCase{"#if X\na();\n#elif 1\nb();\n#else\nc();\n#endif\n", "", {"a();", "b();", "c();"}},
        BranchCase{"#if 1\n#if X\na();\n#endif\n#endif\nb();\n", "b();", {"a();"}},
        BranchCase{"#if X\n#if 0\na();\n#endif\nb();\n#endif\n", "", {"b();"}},
        BranchCase{"#endif\n#else\n#elif 1\na();\n", "a();", {}},
        BranchCase{"#if 0\na();\n", "", {}},
        BranchCase{"#if X\n#define FLAG\n#endif\n#ifdef FLAG\na();\n#endif\nb();\n", "b();", {}},
        BranchCase{"#if 0\n#define FLAG\n#endif\n#ifdef FLAG\na();\n#endif\n", "", {}},
        BranchCase{"#define FLAG\n#ifdef FLAG\na();\n#endif\n#undef FLAG\n#ifdef FLAG\nb();\n#endif\n", "a();", {}},
        BranchCase{"#define SQR(x) ((x)*(x))\n#if defined(SQR)\na();\n#endif\n", "a();", {}}));

INSTANTIATE_TEST_SUITE_P(
    Directives, PreprocessorBranches,
    testing::Values(
        BranchCase{"  # include <Trade\\Trade.mqh>\na();\n", "a();", {}},
        BranchCase{"#property copyright \"\xC2\xA9 2024\"\r\n#property strict\r\na();\r\n", "a();", {}},
        BranchCase{"#import \"user32.dll\"\nint MessageBoxW(int h, string t, string c, int f);\n#import\n",
                   "int MessageBoxW(int h, string t, string c, int f);", {}},
        BranchCase{"/* open\n#define X 1\n*/ a();\n#define Y 2\n", "/* open|#define X 1|*/ a();", {}},
        BranchCase{"a(); /* one */ /* two\n#if 0\n*/ b();\n", "a(); /* one */ /* two|#if 0|*/ b();", {}},
        BranchCase{"a(); // x /* y\n#if 0\nb();\n#endif\n", "a(); // x /* y", {}},
        BranchCase{"#define LONG 1 \\\nb();\n", "b();", {}},
        BranchCase{"#\n#!\na();\n", "a();", {}}));

// The blanked middle line has 14 bytes but fewer characters: the euro sign takes 3, " = " takes 3,
// the quoted text 7 (two quotes, t, and two letters of 2 bytes), and the semicolon 1. One space
// per character would shift the offsets after it.
TEST(Preprocessor, BlanksEachByteOfACharacterAndKeepsLineBreaks) {
  const std::string source = "#if 0\r\n\xE2\x82\xAC = \"\xC3\xA9t\xC3\xA9\";\r\n#endif\r\nok\r\n";
  const PreprocessedSource pre = preprocess(source);
  expect_offsets_kept(source, pre.text);
  EXPECT_EQ(pre.text, "     \r\n" + std::string(14, ' ') + "\r\n      \r\nok\r\n");
}

// The name comes last and has a default, so that most rows need only the source and the value.
struct DefineCase {
  std::string source;
  std::optional<std::string> value;  // the value span's text; none when nothing is recorded
  std::string name = "N";
};

class PreprocessorDefines : public testing::TestWithParam<DefineCase> {};

TEST_P(PreprocessorDefines, RecordTheValueSpan) {
  const DefineCase& c = GetParam();
  const PreprocessedSource pre = preprocess(c.source);
  expect_offsets_kept(c.source, pre.text);
  // An absent value means that no define at all is recorded, which differs from a define with an
  // empty value.
  if (!c.value) {
    EXPECT_TRUE(pre.defines.empty()) << c.source;
    return;
  }
  // The checks below index the first element, so a wrong count has to stop the test here.
  ASSERT_EQ(pre.defines.size(), 1u) << c.source;
  EXPECT_EQ(pre.defines[0].name, c.name);
  EXPECT_EQ(span_text(c.source, pre.defines[0].value), *c.value);
}

// A "(" directly after the name makes a macro with parameters, which is not recorded; with a space
// before it, "(x)" is the value. The value keeps its leading white space and any block comment,
// but loses a "//" comment and trailing white space. A name without a value, a name starting with
// a digit, and a #define in an inactive or undecided branch record nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreprocessorDefines,
    testing::Values(DefineCase{"#define N 14\n", " 14"}, DefineCase{"#define N 14 // bars\n", " 14"},
                    DefineCase{"#define N(x) ((x)*(x))\n", std::nullopt}, DefineCase{"#define N (x)\n", " (x)"},
                    DefineCase{"#define N\n", std::nullopt}, DefineCase{"#define N   \r\n", std::nullopt},
                    DefineCase{"#define N // none\n", std::nullopt},
                    DefineCase{"#define N \"a\" /* c */ \r\n", " \"a\" /* c */"},
                    DefineCase{"  #  define\tN\t30\r\n", "\t30"}, DefineCase{"#define N 1", " 1"},
                    DefineCase{"#define\n", std::nullopt}, DefineCase{"#define 5\n", std::nullopt},
                    DefineCase{"#define \xC3\x89T\xC3\x89 1\n", " 1", "\xC3\x89T\xC3\x89"},
                    DefineCase{"#if 0\n#define N 1\n#endif\n", std::nullopt},
                    DefineCase{"#if X\n#define N 1\n#endif\n", std::nullopt},
                    DefineCase{"#defineN 1\n", std::nullopt}));

// #undef affects later #ifdef tests but does not remove an entry, so both values of LEVEL stay, in
// line order.
TEST(Preprocessor, UndefLeavesTheRecordedValue) {
  const std::string source = "#define LEVEL 30\n#undef LEVEL\n#define LEVEL 70\n";
  const PreprocessedSource pre = preprocess(source);
  ASSERT_EQ(pre.defines.size(), 2u);
  EXPECT_EQ(span_text(source, pre.defines[0].value), " 30");
  EXPECT_EQ(span_text(source, pre.defines[1].value), " 70");
}

struct ConditionCase {
  std::string condition;
  CondState expected;
};

class IfConditions : public testing::TestWithParam<ConditionCase> {};

TEST_P(IfConditions, Evaluate) {
  // B and X are left out on purpose: defined(B) must be Inactive, whereas the bare X is Undecided.
  // __MQL5__ is in the set, yet as a bare name it is Undecided as well, because its value is not
  // looked up.
  const std::set<std::string, std::less<>> names{"__MQL5__", "__MQL__", "A"};
  EXPECT_EQ(eval_if_condition(GetParam().condition, names), GetParam().expected) << GetParam().condition;
}

// Both ends of the signed 64-bit range are accepted and one row goes beyond them. A sign may
// appear once, so "+-1" is Undecided. Negation flips a decided state, as in "!!!1", which is
// Inactive, but leaves Undecided as it is. "defined(A) || 1" is Undecided although its outcome is
// certain, since the operators are not evaluated.
INSTANTIATE_TEST_SUITE_P(
    Cases, IfConditions,
    testing::Values(
        ConditionCase{"1", CondState::Active}, ConditionCase{"0", CondState::Inactive},
        ConditionCase{"-0", CondState::Inactive}, ConditionCase{"+5", CondState::Active},
        ConditionCase{" ( 1 ) ", CondState::Active}, ConditionCase{"((0))", CondState::Inactive},
        ConditionCase{"()", CondState::Undecided}, ConditionCase{"", CondState::Undecided},
        ConditionCase{"-", CondState::Undecided}, ConditionCase{"+-1", CondState::Undecided},
        ConditionCase{"9223372036854775807", CondState::Active},
        ConditionCase{"-9223372036854775808", CondState::Active},
        ConditionCase{"99999999999999999999", CondState::Undecided}, ConditionCase{"0x10", CondState::Undecided},
        ConditionCase{"1 2", CondState::Undecided}, ConditionCase{"__MQL5__", CondState::Undecided},
        ConditionCase{"X > 1", CondState::Undecided}, ConditionCase{"defined(A)", CondState::Active},
        ConditionCase{"defined A", CondState::Active}, ConditionCase{"defined((A))", CondState::Active},
        ConditionCase{"defined(B)", CondState::Inactive}, ConditionCase{"defined(__MQL5__)", CondState::Active},
        ConditionCase{"defined()", CondState::Undecided}, ConditionCase{"defined", CondState::Undecided},
        ConditionCase{"defined(A) && defined(B)", CondState::Undecided},
        ConditionCase{"defined(A) || 1", CondState::Undecided}, ConditionCase{"!defined(B)", CondState::Active},
        ConditionCase{"!(0)", CondState::Active}, ConditionCase{"! ! 1", CondState::Active},
        ConditionCase{"!!!1", CondState::Inactive}, ConditionCase{"!X", CondState::Undecided},
        ConditionCase{"(!defined(A))", CondState::Inactive}));

// An even number of negations leaves 1 true, so a(); is kept. An evaluator that called itself for
// each "!" would go a million frames deep here.
TEST(Preprocessor, ALongRunOfNegationsCostsNoStack) {
  const std::string source = "#if " + std::string(1'000'000, '!') + "1\na();\n#endif\n";
  EXPECT_EQ(kept_lines(preprocess(source).text), "a();");
}

}  // namespace
}  // namespace velmar::mql5
