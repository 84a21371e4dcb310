/*
 * Checks how expressions resolve to places, how writes drop parts, how reads follow the path
 * conditions and how series elements are built, and also tests the source text helpers. Each
 * Program holds a short MQL5 source. Some tests run its OnTick, while others call the functions
 * directly on the executor's state.
 */
#include "mql5/exec/variable_access.hpp"

#include <gtest/gtest.h>

#include <string>

#include "mql5/exec/source_text.hpp"
#include "mql5/exec/testing/exec_fixture.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

// The expression of the statement `index` of OnTick.
const Mql5Expr& statement_expr(const Program& p, std::size_t index) {
  // The index counts every statement of the body, and the chosen one must be an expression
  // statement because the result of as is dereferenced unchecked.
  return p.executor.functions.at("OnTick")->body[index].as<stmt::Expr>()->expr;
}

TEST(ResolvePlaceTest, NamesMembersElementsAndCasts) {
  Program p("double g;\nvoid OnTick() { g; (int)g; g.a.b; g[1].c; f(); 3; }\n");
  const auto place_of = [&](std::size_t i) { return resolve_place(p.executor, statement_expr(p, i)); };
  EXPECT_EQ(place_of(0), Place::global("g"));
  EXPECT_EQ(place_of(1), Place::global("g"));  // a cast is looked through
  EXPECT_EQ(place_of(2), Place::global("g.a.b"));
  EXPECT_EQ(place_of(3), Place::global("g[].c"));
  EXPECT_FALSE(place_of(4));
  EXPECT_FALSE(place_of(5));
  // The frame is part of a place's identity, so one name in two frames, or in a frame and the
  // globals, gives different places.
  EXPECT_NE(Place::local("g", 1), Place::local("g", 2));
  EXPECT_NE(Place::local("g", 0), Place::global("g"));
}

TEST(ResolvePlaceTest, InsideAMethodAMemberNamesTheReceiversField) {
  Program p(
      "class Counter { public: double n; void Add() { n = n + 1; } };\n"
      "Counter c;\ndouble n = 100;\nvoid OnTick() { c.n = 1; c.Add(); }\n");
  (void)p.call("OnTick");
  // Inside Add the name n resolves to c.n, which goes from 1 to 2, while the global n keeps its
  // 100.
  EXPECT_TRUE(same_value(p.global("c.n"), num(2)));
  EXPECT_TRUE(same_value(p.global("n"), num(100)));
}

TEST(WritePlaceTest, AWholeVariableDropsItsFieldsAndElements) {
  Program p("void OnTick() { }\n");
  Mql5Executor& ex = p.executor;
  // The names sx and t.s are near misses: one only starts with the same letter, the other only
  // ends in s, so neither is a part of s.
  for (const char* name : {"s", "s.a", "s.a.b", "s[]", "sx", "t.s"}) write_place(ex, Place::global(name), num(1));
  write_place(ex, Place::global("s.a"), num(2));  // a field keeps its struct's own entry
  EXPECT_TRUE(ex.state.globals.contains("s") && !ex.state.globals.contains("s.a.b"));
  write_place(ex, Place::global("s"), num(3));
  std::vector<std::string> left;
  for (const auto& [name, value] : ex.state.globals) left.push_back(name);
  EXPECT_EQ(left, (std::vector<std::string>{"s", "sx", "t.s"}));

  // Two elements of one array are one variable: the second write wins.
  Program q("double a[];\nvoid OnTick() { a[0] = 1; a[5] = 2; }\n");
  (void)q.call("OnTick");
  EXPECT_TRUE(same_value(q.global("a[]"), num(2)));
}

TEST(ReadPlaceTest, AChoiceIsSimplifiedUnderThePathConditions) {
  Program prog("void OnTick() { }\n");
  const C c = testing::p(1);
  write_place(prog.executor, Place::global("x"), choice(c, num(1), num(2)));
  // Without a condition on the path both branches stay possible.
  EXPECT_TRUE(same_value(read_place(prog.executor, Place::global("x")), choice(c, num(1), num(2))));
  // Once c holds in the innermost frame, only the first branch, 1, can apply.
  prog.executor.innermost().conds.push_back(c);
  EXPECT_TRUE(same_value(read_place(prog.executor, Place::global("x")), num(1)));
  // The table still holds the full choice: the simplification belongs to read_place and is not
  // written back.
  EXPECT_TRUE(same_value(read_variable(prog.executor, prog.executor.state, Place::global("x")), choice(c, num(1), num(2))));
}

TEST(SeriesElementTest, CandlesBackOnTheGivenChart) {
  const TimeframeArg h1 = TimeframeArg::of_minutes(60);
  const auto high = [&](const V& index) { return series_element(PriceField::high, h1, index, SymbolArg::chart()); };
  EXPECT_TRUE(same_value(high(num(2.9)), S(S::Price{h1, SymbolArg::chart(), 2, PriceField::high})));
  EXPECT_TRUE(same_value(high(num(1e300)), S(S::Price{h1, SymbolArg::chart(), INT64_MAX, PriceField::high})));
  EXPECT_TRUE(is_unknown(high(num(-1)), {{K::untraced, "a candle chosen at run time"}}));
  EXPECT_TRUE(is_unknown(high(close_at(1)), {{K::untraced, "a candle chosen at run time"}}));
  // The index's own reason comes through in place of the one about a run-time candle.
  EXPECT_TRUE(is_unknown(high(unknown_value(K::account)), {{K::account, ""}}));
  // Indexing the highs with the position of the highest high is the highest high.
  const V position = V::ExtremePosition{h1, SymbolArg::chart(), 20, 1, true, PriceField::high};
  EXPECT_TRUE(same_value(high(position), S(S::Extreme{h1, SymbolArg::chart(), 20, 1, true, PriceField::high})));
  // The position was found among the highs, so for the lows it is just an index that is not a
  // number.
  EXPECT_TRUE(is_unknown(series_element(PriceField::low, h1, position, SymbolArg::chart()),
                         {{K::untraced, "a value that is not a number"}}));
}

TEST(SpanTextTest, FoldsWhiteSpaceAndRefusesSpansOutsideTheText) {
  // Offsets count bytes and the end is exclusive: these seven bytes include two spaces, and a line
  // break with a space, and each run folds into one space.
  EXPECT_EQ(span_text("x  +\n 1", 0, 7), "x + 1");
  // The no-break space takes two bytes in UTF-8, which makes the text nine bytes long; it folds
  // together with the tab.
  EXPECT_EQ(span_text("  a\u00a0\tb  ", 0, 9), "a b");
  EXPECT_EQ(span_text("abc", 2, 1), "");
  EXPECT_EQ(span_text("abc", 0, 4), "");
  // The first letter fills bytes 0 and 1, so a span from byte 1 would cut it in half.
  EXPECT_EQ(span_text("\u00e9t\u00e9", 1, 3), "");  // inside a character
  // Byte 4 is the c, which has two line breaks before it; an offset beyond the end, as in the next
  // check, gives the last line.
  EXPECT_EQ(line_of("a\nb\nc", 4), 3u);
  EXPECT_EQ(line_of("a", 100), 1u);
}

}  // namespace
}  // namespace velmar::mql5
