/*
 * Checks the order in which a read falls back from stored values to containers, handles, kept
 * variables, declared types and constant-like names. It also covers the lookup of declared types
 * and the helpers that work on names. Most tests fill the executor's tables or frames by hand
 * instead of running a tick, so each fallback can be reached alone.
 */
#include "mql5/exec/variables.hpp"

#include <gtest/gtest.h>

#include "mql5/exec/kept_assignments.hpp"
#include "mql5/exec/testing/exec_fixture.hpp"
#include "mql5/exec/variable_access.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

TEST(ReadVariableTest, WhatANameWithoutAStoredValueReads) {
  Program p(
      "input int Period = 14;\nenum Mode { FAST, SLOW };\nstruct Box { int a; };\n"
      "double d;\nbool b;\nstring s;\ncolor c;\nint n;\ndatetime when;\nMode m;\nBox box;\n"
      "double FIXED;\nvoid OnTick() { }\n");
  // One row pairs a global's name, parts included, with the value it must read as while nothing is
  // stored.
  struct Case {
    const char* name;
    V expected;
  };
  const Case cases[] = {
      {"Period", num(14)},
      {"Period[]", unknown_value(K::untraced, "Period")},  // an input read as an element
      {"SLOW", V::named_constant("SLOW")},
      {"d", num(0)},
      {"b", V::boolean(false)},
      {"s", V::text("")},
      {"n", num(0)},
      {"when", num(0)},
      {"c", unknown_value(K::untraced, "c")},
      {"m", unknown_value(K::untraced, "m")},
      {"box", unknown_value(K::untraced, "box")},
      {"FIXED", num(0)},  // the declared type comes before the constant-like name
      {"MODE_SMA", V::named_constant("MODE_SMA")},
      {"Lots", unknown_value(K::untraced, "Lots")},
      {"box.a", unknown_value(K::untraced, "box.a")},
      {"rows[][]", unknown_value(K::untraced, "rows")},
  };
  // The name is printed on failure, as the rows share a single check.
  for (const Case& c : cases) EXPECT_TRUE(same_value(p.global(c.name), c.expected)) << c.name;
  // An unstored local is unset, whereas an unstored global without a meaning is unknown.
  EXPECT_TRUE(read_variable(p.executor, p.executor.state, Place::local("x", 0)).is<V::Unset>());
}

TEST(ReadVariableTest, APartOfAnUnknownOrScalarContainerReadsAsTheContainer) {
  Program p("void OnTick() { }\n");
  Mql5Executor& ex = p.executor;
  write_place(ex, Place::global("req"), num(0));
  write_place(ex, Place::global("u"), unknown_value(K::account));
  write_place(ex, Place::global("t"), V::text("x"));
  // Writing the inner part leaves t itself in place, so t.inner.x and t.y below meet different
  // nearest containers.
  write_place(ex, Place::global("t.inner"), unknown_value(K::spread));
  EXPECT_TRUE(same_value(p.global("req.volume"), num(0)));
  EXPECT_TRUE(same_value(p.global("u[]"), unknown_value(K::account)));
  EXPECT_TRUE(same_value(p.global("t.inner.x"), unknown_value(K::spread)));  // the longest container decides
  EXPECT_TRUE(same_value(p.global("t.y"), unknown_value(K::untraced, "t.y")));  // a text container: read on
}

TEST(ReadVariableTest, HandleVariablesReadAsTheirCall) {
  Program p("int h, g;\nvoid OnTick() { }\n");
  IndicatorCall ma;
  ma.name = "iMA";
  const Shared<IndicatorCall> call(ma);
  p.executor.handle_variables.insert_or_assign("h", call);
  p.executor.handle_variables.insert_or_assign("g", std::nullopt);
  // The variable is declared int and would read 0 by its type, so this shows that the handle is
  // looked up first.
  EXPECT_TRUE(same_value(p.global("h"), V::IndicatorHandle{call}));
  EXPECT_TRUE(same_value(p.global("g"), num(0)));  // holds no single call: read on
}

TEST(ReadVariableTest, KeptVariables) {
  Program p("double level;\nvoid OnTick() { }\n");
  Mql5Executor& ex = p.executor;
  // The source does not declare count: a kept name needs no declared type to be recognised.
  ex.kept.variables = {"level", "count"};
  // With no rebuilt value yet, discovery decides between the symbol and the unknown.
  ex.discovery = true;
  EXPECT_TRUE(same_value(p.global("level"), kept("level")));
  ex.discovery = false;
  // The element is kept because its base name is level, and the reason shows the name without
  // brackets.
  EXPECT_TRUE(same_value(p.global("level[]"), unknown_value(K::kept_between_ticks, "level")));
  ex.kept.reasons.insert_or_assign("count", "it is set in a loop");
  EXPECT_TRUE(same_value(p.global("count"), unknown_value(K::kept_between_ticks, "count (it is set in a loop)")));

  // The rebuilt value one candle earlier before the tick assigns it, the rebuilt value after.
  ex.kept.values.insert_or_assign("level", close_at(1));
  // The end form differs from the rebuilt value on purpose, so the reads below can tell a swapped
  // value from a stored one.
  ex.kept.end_forms.insert_or_assign("level", V::Calc("+", close_at(1), num(1)));
  // Nothing is stored for level yet, so its rebuilt close(1) is moved back one candle.
  EXPECT_TRUE(same_value(p.global("level"), close_at(2)));
  write_place(ex, Place::global("level"), V::Calc("+", close_at(1), num(1)));
  EXPECT_TRUE(same_value(p.global("level"), close_at(1)));
  // A 5 is not the usual end value, so it reads back unchanged.
  write_place(ex, Place::global("level"), num(5));
  EXPECT_TRUE(same_value(p.global("level"), num(5)));
}

TEST(TypeOfTest, DeclaredTypesOfNamesMembersAndElements) {
  Program p(
      "struct Bar { double high; };\nstruct Book { Bar bars[]; int size; };\nBook book;\nint counts[];\n"
      "class Risk { double lots; void Set() { lots; } };\n"
      "void OnTick(int period) { double local; book.bars[0].high; (double)counts[1]; local; period; book.nope; }\n");
  // Statement 0 of OnTick declares local, so the expressions to look up start at index 1.
  const Mql5Function& tick = *p.executor.functions.at("OnTick");
  const Mql5Function& set = *p.executor.find_method("Risk", "Set");
  const auto expr_at = [](const Mql5Function& f, std::size_t i) -> const Mql5Expr& {
    return f.body[i].as<stmt::Expr>()->expr;
  };
  // OnTick never runs here, so the frame is pushed by hand with just the types its parameter and
  // local would have.
  Frame frame;
  frame.types = {{"local", "double"}, {"period", "int"}};
  p.executor.state.frames.push_back(frame);
  EXPECT_EQ(type_of(p.executor, expr_at(tick, 1)), "double");
  EXPECT_EQ(type_of(p.executor, expr_at(tick, 2)), "int");
  EXPECT_EQ(type_of(p.executor, expr_at(tick, 3)), "double");
  EXPECT_EQ(type_of(p.executor, expr_at(tick, 4)), "int");
  // Book is a known struct without a field of this name, so there is no type rather than an error.
  EXPECT_EQ(type_of(p.executor, expr_at(tick, 5)), std::nullopt);
  Frame method;
  // The frame has no types of its own, so lots can only be found through the receiver's class.
  method.receiver = Receiver{Place::global("risk"), "Risk"};
  p.executor.state.frames.push_back(method);
  EXPECT_EQ(type_of(p.executor, expr_at(set, 0)), "double");
}

TEST(NameTest, ConstantNamesDigitsAndKeptBaseNames) {
  for (const auto& [text, constant] : std::vector<std::pair<const char*, bool>>{
           {"X1", true}, {"x1", false}, {"_", false}, {"PERIOD_H1", true}, {"MODE_EMA", true},
           {"Ask", false}, {"A", false}, {"123", false}, {"__", false}, {"A-B", false}}) {
    EXPECT_EQ(is_constant_name(text), constant) << text;
  }
  EXPECT_TRUE(mentions_digits("_Digits"));
  EXPECT_TRUE(mentions_digits("SymbolDigits"));
  EXPECT_FALSE(mentions_digits("digits"));
  // The base name is the part after the last dot without its brackets: s.t.u[] gives u, and a name
  // ending in a dot gives an empty one.
  for (const auto& [name, base] : std::vector<std::pair<const char*, const char*>>{
           {"orders[]", "orders"}, {"state.count", "count"}, {"book.rows[]", "rows"},
           {"a[][]", "a"}, {"s.t.u[]", "u"}, {"", ""}, {"a[].b", "b"}, {"x.", ""}}) {
    EXPECT_EQ(kept_base_name(name), base) << name;
  }
}

TEST(RemoveBaseNamesTest, ForgetsEveryPartOfAKeptVariable) {
  Variables vars;
  for (const char* name : {"count", "state.count", "counts", "book.count[]", "count.x", "other"}) {
    vars.insert_or_assign(name, num(1));
  }
  // Parts are matched by base name: state.count and book.count[] go with count, but count.x has
  // the base x and stays.
  remove_base_names(vars, NameSet{"count"});
  std::vector<std::string> left;
  for (const auto& [name, value] : vars) left.push_back(name);
  // The table is expected to run in name order: count.x comes before counts because a dot sorts
  // before a letter, although counts went in first.
  EXPECT_EQ(left, (std::vector<std::string>{"count.x", "counts", "other"}));
}

}  // namespace
}  // namespace velmar::mql5
