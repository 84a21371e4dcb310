/*
 * Feeds small MQL5 fragments to the parser and checks the trees, source spans and type names it
 * gives back. A text is tokenized whole and read from its first token by parse_comma_expression()
 * or parse_type(). Trees are compared through their sketch() text and spans through the source
 * text they cover, so an expected result can be written as a plain string. A parser keeps its
 * position between calls, so each text gets a fresh one.
 */
#include <gtest/gtest.h>

#include <string>

#include "mql5/lexer/tokenizer.hpp"
#include "mql5/parser/internal/mql5_parser.hpp"
#include "mql5/parser/internal/tree_sketch.hpp"

namespace velmar::mql5 {
namespace {

// The type keywords and CFoo, as if the file declared class CFoo.
TypeNames file_types() {
  // The first kTypeKeywordsEnd rows of kWords are the type keywords, the same rows
  // add_declared_type_names() adds. The parser's constructor adds none by itself, so without them
  // here "double" would be missing from the parser's type names.
  TypeNames names(kWords.begin(), kWords.begin() + kTypeKeywordsEnd);
  names.emplace("CFoo");
  return names;
}

// The tree of a whole expression; "fail" when it does not read, "<tree> ..." when tokens remain.
std::string tree_of(std::string_view text) {
  Mql5Parser parser(tokenize(text, 0, text.size()), file_types());
  const Parsed e = parser.parse_comma_expression();
  if (!e) return "fail";
  // A successful parse may stop early, and the suffix tells that apart from a failure: "(Other)x"
  // reads "(Other)" as a name in parentheses, leaves x unread and gives "Other ...".
  return sketch(e->expr) + (parser.at_eof() ? "" : " ...");
}

// `tree` is compared with the whole result of tree_of(), so it may also be "fail" or end in "
// ...".
struct ExprCase {
  std::string text;
  std::string tree;
};

class ExpressionTrees : public testing::TestWithParam<ExprCase> {};

TEST_P(ExpressionTrees, Parse) { EXPECT_EQ(tree_of(GetParam().text), GetParam().tree) << GetParam().text; }

// The order of binding is that of C: "==" binds tighter than "&", so "a & b == c" keeps b == c
// together as the right operand. Operators of one level group to the left, and parentheses shape
// the tree without leaving a node of their own.
INSTANTIATE_TEST_SUITE_P(
    Precedence, ExpressionTrees,
    testing::Values(ExprCase{"a + b * c", "Binary(+, a, Binary(*, b, c))"},
                    ExprCase{"a - b - c", "Binary(-, Binary(-, a, b), c)"},
                    ExprCase{"a & b == c", "Binary(&, a, Binary(==, b, c))"},
                    ExprCase{"a < b == c", "Binary(==, Binary(<, a, b), c)"},
                    ExprCase{"a || b && c | d ^ e & f", "Binary(||, a, Binary(&&, b, Binary(|, c, Binary(^, d, Binary(&, e, f)))))"},
                    ExprCase{"a << 1 + 2 >= b % 3", "Binary(>=, Binary(<<, a, Binary(+, 1, 2)), Binary(%, b, 3))"},
                    ExprCase{"(a + b) * c", "Binary(*, Binary(+, a, b), c)"},
                    ExprCase{"a != b || c <= d", "Binary(||, Binary(!=, a, b), Binary(<=, c, d))"}));

// Assignments and choices group to the right, commas to the left in nested pairs: "a, b, c" is a
// List within a List. The last branch of a choice takes a whole assignment, so "c ? a : b = 1"
// assigns to b and not to the choice. A compound assignment keeps its operator without the "=".
INSTANTIATE_TEST_SUITE_P(
    AssignmentsAndChoices, ExpressionTrees,
    testing::Values(ExprCase{"a = b = c", "Assign(a, Assign(b, c))"}, ExprCase{"x += 2", "Assign(+, x, 2)"},
                    ExprCase{"a <<= 1", "Assign(<<, a, 1)"}, ExprCase{"x = y %= 3", "Assign(x, Assign(%, y, 3))"},
                    ExprCase{"c ? a : b = 1", "Conditional(c, a, Assign(b, 1))"},
                    ExprCase{"a = b ? c : d", "Assign(a, Conditional(b, c, d))"},
                    ExprCase{"a ? b : c ? d : e", "Conditional(a, b, Conditional(c, d, e))"},
                    ExprCase{"x = a, b", "List[Assign(x, a), b]"}, ExprCase{"a, b, c", "List[List[a, b], c]"},
                    ExprCase{"c ? a", "fail"}, ExprCase{"a = ", "fail"}));

// A name in parentheses starts a cast only when it counts as a type: CFoo does through
// file_types(), Other does not. The cast applies after postfix operators and before binary ones,
// so "(int)a[0]" casts the element, while "(int)(x) + 1" casts x alone. A type keyword with no "("
// after it reads as a plain name.
INSTANTIATE_TEST_SUITE_P(
    Casts, ExpressionTrees,
    testing::Values(ExprCase{"(double)x", "Cast(double, x)"}, ExprCase{"(CFoo)x", "Cast(CFoo, x)"},
                    ExprCase{"(Other)x", "Other ..."}, ExprCase{"(ENUM_TIMEFRAMES)p", "Cast(ENUM_TIMEFRAMES, p)"},
                    ExprCase{"(ENUM)p", "ENUM ..."}, ExprCase{"(CFoo*)p", "fail"},
                    ExprCase{"double(x)", "Cast(double, x)"}, ExprCase{"int(a, b)", "Cast(int, List[a, b])"},
                    ExprCase{"string", "string"}, ExprCase{"(int)a[0]", "Cast(int, Index(a, 0))"},
                    ExprCase{"(double)x.y", "Cast(double, Member(x, y))"},
                    ExprCase{"(int)(x) + 1", "Binary(+, Cast(int, x), 1)"},
                    ExprCase{"-(double)x", "Unary(-, Cast(double, x))"}, ExprCase{"double(", "fail"}));

// Several spellings share a tree: "i++" and "++i" both give IncDec(+1, i), unary "&" and "*" leave
// just their operand, and a qualified name keeps its last part. "- -x" needs its space, since "--"
// is the decrement token. A trailing comma in an argument list adds no argument.
INSTANTIATE_TEST_SUITE_P(
    PrefixAndPostfix, ExpressionTrees,
    testing::Values(ExprCase{"-x.y", "Unary(-, Member(x, y))"}, ExprCase{"!c", "Unary(!, c)"},
                    ExprCase{"~m + +n", "Binary(+, Unary(~, m), Unary(+, n))"},
                    ExprCase{"- -x", "Unary(-, Unary(-, x))"}, ExprCase{"&arr", "arr"}, ExprCase{"*p", "p"},
                    ExprCase{"i++", "IncDec(+1, i)"}, ExprCase{"++i", "IncDec(+1, i)"},
                    ExprCase{"--a[i]", "IncDec(-1, Index(a, i))"}, ExprCase{"a[i]--", "IncDec(-1, Index(a, i))"},
                    ExprCase{"a.b.c", "Member(Member(a, b), c)"}, ExprCase{"a[1][2]", "Index(Index(a, 1), 2)"},
                    ExprCase{"f(x)(y)", "Call(Call(f, [x]), [y])"}, ExprCase{"CTrade::Buy", "Buy"},
                    ExprCase{"A::B::C", "C"}, ExprCase{"::Print(x)", "fail"},
                    ExprCase{"f(a, b)", "Call(f, [a, b])"}, ExprCase{"obj.m(1)", "Call(Member(obj, m), [1])"},
                    ExprCase{"f(a,)", "Call(f, [a])"}, ExprCase{"f()", "Call(f, [])"}, ExprCase{"f(a b)", "fail"},
                    ExprCase{"f(a = 1)", "Call(f, [Assign(a, 1)])"}, ExprCase{"p->x", "fail"},
                    ExprCase{"(a", "fail"}, ExprCase{"a[i", "fail"}, ExprCase{"a.", "fail"}, ExprCase{"f(", "fail"},
                    ExprCase{"a::", "fail"}));

// A character literal becomes its code, so 'A' is 65, and neighbouring strings join into one. new,
// delete and sizeof give an Unreadable node rather than a failure, which lets the expression
// around them go on: "sizeof(x) * 2" is still a product.
INSTANTIATE_TEST_SUITE_P(
    Primaries, ExpressionTrees,
    testing::Values(ExprCase{"true || false", "Binary(||, true, false)"}, ExprCase{"3.5", "3.5"},
                    ExprCase{"'A'", "65"}, ExprCase{"C'1,2,3'", "0"}, ExprCase{"\"ab\" \"cd\"", "\"abcd\""},
                    ExprCase{"new CFoo(1)[2]", "Unreadable"}, ExprCase{"new CFoo", "Unreadable"},
                    ExprCase{"new (x)", "fail"}, ExprCase{"delete p", "Unreadable"},
                    ExprCase{"delete", "fail"}, ExprCase{"sizeof(x) * 2", "Binary(*, Unreadable, 2)"},
                    ExprCase{"sizeof x", "Unreadable ..."}, ExprCase{"", "fail"}, ExprCase{")", "fail"}));

struct SpanCase {
  std::string text;
  std::string covered;  // the text the root's span covers
};

class ExpressionSpans : public testing::TestWithParam<SpanCase> {};

TEST_P(ExpressionSpans, CoverTheirTokens) {
  const SpanCase& c = GetParam();
  Mql5Parser parser(tokenize(c.text, 0, c.text.size()), file_types());
  const Parsed e = parser.parse_comma_expression();
  // The next line dereferences e, so a failed parse has to end the test here.
  ASSERT_TRUE(e) << c.text;
  // Spans are byte offsets into c.text, so spaces between tokens belong to the covered text and
  // those around the expression do not.
  EXPECT_EQ(span_text(c.text, e->expr.span), c.covered) << c.text;
}

// Parentheses widen the span although they add no node: " ((a)) " covers "((a))". The "&" in "&
// arr" is dropped from the span as it is from the tree.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionSpans,
    testing::Values(SpanCase{" ((a)) ", "((a))"}, SpanCase{"a + b * c ", "a + b * c"}, SpanCase{"- x", "- x"},
                    SpanCase{"f(a, b) ;", "f(a, b)"}, SpanCase{"\"a\"  \"b\"", "\"a\"  \"b\""},
                    SpanCase{"(double) x", "(double) x"}, SpanCase{"double( x )", "double( x )"},
                    SpanCase{"x . y", "x . y"}, SpanCase{"a[ i ]", "a[ i ]"}, SpanCase{"i ++", "i ++"},
                    SpanCase{"A :: B", "A :: B"}, SpanCase{"& arr", "arr"}, SpanCase{"c ? a : b", "c ? a : b"},
                    SpanCase{"x = a, b", "x = a, b"}, SpanCase{"new CFoo(1)[2] ", "new CFoo(1)[2]"},
                    SpanCase{"sizeof(x)", "sizeof(x)"}, SpanCase{"delete p", "delete p"}));

// Each operand keeps its own span inside the sum's, and the parentheses around b count towards the
// operand and not only towards the root.
TEST(ExpressionSpans, OfChildren) {
  const std::string text = "a + (b)";
  Mql5Parser parser(tokenize(text, 0, text.size()), file_types());
  const Parsed e = parser.parse_comma_expression();
  ASSERT_TRUE(e);
  const auto* sum = e->expr.as<expr::Binary>();
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(span_text(text, sum->left->span), "a");
  EXPECT_EQ(span_text(text, sum->right->span), "(b)");
}

// Modifiers and qualifiers fall away and one identifier remains: "unsigned int" gives "int", but
// "unsigned" alone is itself the type. Other reads as a type here without being in file_types(),
// unlike in a cast, because parse_type() is called where a type is expected.
TEST(TypeNames, ReadOneIdentifier) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"const static int", "int"},    {"unsigned int", "int"},      {"unsigned char", "char"},
      {"unsigned", "unsigned"},       {"Utils::Counter", "Counter"}, {"CFoo<int, CFoo<T>> x", "CFoo"},
      {"double const &", "double"},   {"Other<int> x", "Other"}};
  for (const auto& [text, type] : cases) {
    Mql5Parser parser(tokenize(text, 0, text.size()), file_types());
    EXPECT_EQ(parser.parse_type().value_or("fail"), type) << text;
  }
  // None of these holds a type name: a modifier with nothing after it, a qualifier with no last
  // part, and a number.
  for (const std::string text : {"const", "A::", "5"}) {
    Mql5Parser parser(tokenize(text, 0, text.size()), file_types());
    EXPECT_FALSE(parser.parse_type()) << text;
  }
}

// The ">>" token closes two lists at once. Over "<CFoo<int>>" the count of open brackets goes 1,
// 2, 0, and the parser must then stand on "rest", neither inside the list nor past the next word.
TEST(TypeNames, TemplateArgumentsAreSkippedWhole) {
  const std::string text = "CFoo<CFoo<int>> rest";
  Mql5Parser parser(tokenize(text, 0, text.size()), file_types());
  ASSERT_EQ(parser.parse_type().value_or("fail"), "CFoo");
  EXPECT_TRUE(parser.current().is_ident("rest"));
}

}  // namespace
}  // namespace velmar::mql5
