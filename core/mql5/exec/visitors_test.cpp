/*
 * Checks the scans by parsing short programs and comparing what comes out with lists written by
 * hand. The first two tests feed parsed function bodies to the walkers and the collectors built on
 * them. The last one fills a variable map directly and checks the helpers that remove names, list
 * arrays and extend a name set.
 */
#include "mql5/exec/visitors.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mql5/exec/exec_state.hpp"
#include "mql5/parser/program_parser.hpp"
#include "mql5/value/testing/value_fixture.hpp"

namespace velmar::mql5 {
namespace {

using testing::num;

const Mql5Function& only_function(const Mql5Program& p) { return p.functions.front(); }

TEST(WalkTest, VisitsEveryExpressionInSourceOrder) {
  const Mql5Program p = parse_program(
      "void f() { double v = a; if (b) c = d[e]; else g(h, i.j); for (k = 0; l < 1; m++) n; "
      "switch (o) { case p: q; } do r; while (s); return t ? u : w; }\n");
  std::vector<std::string> names;
  for (const Mql5Stmt& s : only_function(p).body) {
    walk_statement(s, [&](const Mql5Expr& e) {
      if (const auto* n = e.as<expr::Name>()) names.push_back(n->name);
      if (const auto* m = e.as<expr::Member>()) names.push_back("." + m->member);
    });
  }
  // A member is reported before its base, so ".j" precedes "i". The for loop yields its step "m"
  // before its body "n", as written, while the do loop yields its body "r" before its condition
  // "s".
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e", "g", "h", ".j", "i", "k", "l", "m", "n", "o",
                                             "p", "q", "s", "r", "t", "u", "w"}));
}

TEST(CollectorsTest, AssignedCalledLoopTargetsAndHandles) {
  const Mql5Program p = parse_program(
      "void f() { a = 1; b.c += 2; d[0]++; (int)e = 3; Print(x); obj.Send(y); "
      "h = iMA(_Symbol, 0, 14, 0, MODE_SMA, PRICE_CLOSE); r = iCustom(NULL, 0, \"x\"); s += iRSI(NULL, 0, 14, 0);"
      " t = Helper(); }\n"
      "void loop() { for (i = 0; i < n; i++) { total = total + OrdersTotal(); } }\n");
  AssignedAndCalled names;
  std::vector<std::pair<std::string, const Mql5Expr*>> handles;
  for (const Mql5Stmt& s : only_function(p).body) {
    collect_assigned_and_called(s, names);
    walk_statement(s, [&](const Mql5Expr& e) { indicator_call_of(e, handles); });
  }
  // Each target is reduced to one name: b.c gives "c", d[0] gives "d" and (int)e gives "e". The
  // compound targets c and s count as assigned too.
  EXPECT_EQ(names.assigned, (NameSet{"a", "c", "d", "e", "h", "r", "s", "t"}));
  EXPECT_EQ(names.called, (NameSet{"Helper", "Print", "Send", "iCustom", "iMA", "iRSI"}));
  ASSERT_EQ(handles.size(), 2u);  // a compound assignment is no handle
  EXPECT_EQ(handles[0].first, "h");
  EXPECT_EQ(handles[1].first, "r");

  const auto* loop = p.functions[1].body[0].as<stmt::For>();
  // The loop's condition is optional, so a missing one is passed as a null pointer.
  const LoopTargets targets = collect_loop_targets(*loop->body, loop->step, loop->cond ? &*loop->cond : nullptr);
  ASSERT_EQ(targets.targets.size(), 2u);  // the body's, then the step's
  EXPECT_EQ(*expression_name(*targets.targets[0]), "total");
  EXPECT_EQ(*expression_name(*targets.targets[1]), "i");
  EXPECT_TRUE(targets.trading);
}

TEST(ExecStateTest, RemovingAVariableRemovesItsParts) {
  Variables vars;
  for (const char* name : {"rates", "rates[]", "rates.high", "rates[].x", "ratesx", "rate"}) {
    vars.insert_or_assign(name, num(1));
  }
  // The name goes together with its "[]" and "." parts. "ratesx" merely starts with the same
  // letters and "rate" is shorter, so both must stay.
  remove_variable(vars, "rates");
  std::vector<std::string> left;
  for (const auto& [name, value] : vars) left.push_back(name);
  EXPECT_EQ(left, (std::vector<std::string>{"rate", "ratesx"}));

  vars.insert_or_assign("trades", SymbolicSeries(SymbolicSeries::EntriesToday{0}));
  vars.insert_or_assign("levels[]", num(2));
  // "levels[]" is listed without its brackets, while "trades", which holds an EntriesToday series,
  // is left out.
  EXPECT_EQ(array_names(vars), (std::vector<std::string>{"levels", "rate", "ratesx"}));

  const Mql5Program p = parse_program("struct A { int x; double y; };\nclass B { int z; };\n");
  NameSet fields{"w"};
  // The set is added to, not replaced: "w" survives, and the fields of the struct and of the class
  // both arrive.
  extend_name_set(fields, p.structs);
  EXPECT_EQ(fields, (NameSet{"w", "x", "y", "z"}));
}

}  // namespace
}  // namespace velmar::mql5
