/*
 * Tests the naming rule, the search for a day test and the recording of writes to kept variables.
 * The helpers run over tables of cases, and record_writes passes hand-built writes straight to
 * record_kept_assignment. Two further tests run source code through OnTick, to show that the
 * executor reports its own writes with the right step and place. These need `kept.variables`,
 * `discovery` and `opening_order` set by hand before the call.
 */
#include "mql5/exec/kept_assignments.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "mql5/exec/testing/exec_fixture.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;
using Op = ComparisonOp;

V day_of_month(bool utc) { return S(S::TimePart{1, TimePartKind::day_of_month, utc}); }
// Not counted from now and with an offset of 0, the form that day_mark_clock takes as a midnight,
// here marked as UTC.
V utc_midnight() { return V::DateTime{0, 0, false, true}; }
// Puts the kept variable on the left under "!=". Cases that need it on the right, or another
// operator, build their comparison by hand.
C day_test(bool utc, std::int64_t id = 50) { return cmp(Op::ne, kept("lastDay"), day_of_month(utc), id); }

TEST(KeptBaseNameTest, DropsBracketsAndKeepsTheLastMember) {
  // "a[].b" and "x[]y" show that brackets are dropped only at the end of a name, and the empty
  // name shows that the loops stop with nothing left to remove.
  const std::pair<const char*, const char*> cases[] = {
      {"a[][]", "a"},        {"s.t.u[]", "u"}, {"", ""},          {"orders[]", "orders"}, {"state.count", "count"},
      {"book.rows[]", "rows"}, {"a[].b", "b"}, {"count", "count"}, {"x[]y", "x[]y"},
  };
  for (const auto& [name, base] : cases) EXPECT_EQ(kept_base_name(name), base) << name;
}

TEST(ResetClockTest, TheFirstDayTestDecides) {
  struct Case {
    const char* what;
    C cond;
    std::uint8_t expected;
  };
  // Each near miss changes one thing: an offset of 3600, the hour in place of the day, "<" in
  // place of "!=", or a price in place of the kept variable. The last two cases check the
  // depth-first order, where the server test stands before the UTC one and where the test sits two
  // levels down.
  const Case cases[] = {
      {"day of the month on the server", day_test(false), server_clock},
      {"day of the month in UTC", cmp(Op::eq, day_of_month(true), kept("lastDay"), 1), utc_clock},
      {"midnight of the server's day", cmp(Op::eq, kept("dayStart"), midnight(), 1), server_clock},
      {"midnight in UTC", cmp(Op::ne, utc_midnight(), kept("dayStart"), 1), utc_clock},
      {"an hour past midnight", cmp(Op::eq, kept("dayStart"), midnight(3600), 1), unrecognised_clock},
      {"the current time", cmp(Op::eq, kept("dayStart"), now(), 1), unrecognised_clock},
      {"the hour", cmp(Op::ne, kept("h"), S(S::TimePart{1, TimePartKind::hour, false}), 1), unrecognised_clock},
      {"an ordering", cmp(Op::lt, kept("lastDay"), day_of_month(false), 1), unrecognised_clock},
      {"no kept variable", cmp(Op::ne, close_at(1), day_of_month(false), 1), unrecognised_clock},
      {"a plain condition", p(3), unrecognised_clock},
      {"an unknown", unknown_cond(4, K::date_or_clock), unrecognised_clock},
      {"the first of an And", all({p(1), day_test(false, 2), day_test(true, 3)}), server_clock},
      {"inside an Or inside an And", all({p(1), any({p(2), day_test(true)})}), utc_clock},
  };
  // The clock starts afresh for each case, since reset_clock writes only over unrecognised_clock.
  for (const Case& c : cases) {
    std::uint8_t clock = unrecognised_clock;
    reset_clock(c.cond, clock);
    EXPECT_EQ(clock, c.expected) << c.what;
  }
  // A clock that is already decided must survive a condition that names the other one.
  std::uint8_t decided = server_clock;
  reset_clock(day_test(true), decided);
  EXPECT_EQ(decided, server_clock) << "written only while still unrecognised";
}

// One write to count, made under `cond` (on the path), after a market order or not.
struct Write {
  // The defaults describe a write with no condition on the path, after an order, so {true, raised}
  // is enough for a counted increment.
  bool step_of_one;
  V value;
  std::optional<C> cond = std::nullopt;
  bool after_order = true;
};

// Applies all writes to one executor, so the record builds up over the list as it would within one
// tick.
KeptAssignment record_writes(const std::vector<Write>& writes) {
  Program p("int count;\nvoid OnTick() { }\n");
  p.executor.kept.variables = {"count"};
  p.executor.discovery = true;
  for (std::uint32_t i = 0; i < writes.size(); ++i) {
    const Write& w = writes[i];
    p.executor.opening_order = w.after_order;
    // The path is cleared for each write; otherwise the day test of an earlier write would decide
    // the clock of a later one.
    p.executor.innermost().conds.clear();
    if (w.cond) p.executor.innermost().conds.push_back(*w.cond);
    // Every write gets its own place: 0 to 5 for the first, 10 to 15 for the second. An expected
    // first place of {0, 5} therefore proves that a second increment does not replace it.
    record_kept_assignment(p.executor, Place::global("count"), w.step_of_one, w.value, ByteSpan{10 * i, 10 * i + 5});
  }
  const auto found = p.executor.kept.assignments.find("count");
  // A missing record becomes a default one, so the caller can compare its fields without a special
  // case.
  return found != p.executor.kept.assignments.end() ? found->second : KeptAssignment{};
}

TEST(RecordKeptAssignmentTest, CountsResetsAndOtherWrites) {
  const V raised = V::Calc("+", kept("count"), num(1));
  const V positions = unknown_value(K::open_positions, "PositionsTotal");
  struct Case {
    const char* what;
    std::vector<Write> writes;
    std::uint64_t count;
    std::optional<ByteSpan> first;
    bool set_otherwise;
    std::uint8_t reset_clock;
  };
  // Two cases rest on the order of the checks. "raised to 0 after an order" is counted although
  // its value is 0. "raised before any order" is a step of one, but without an order only its
  // value is judged, and `count + 1` is neither 0 nor a count of positions.
  const Case cases[] = {
      {"raised after an order", {{true, raised}, {true, raised}}, 2, ByteSpan{0, 5}, false, no_reset_yet},
      {"raised to 0 after an order", {{true, num(0)}}, 1, ByteSpan{0, 5}, false, no_reset_yet},
      {"raised before any order", {{true, raised, std::nullopt, false}}, 0, std::nullopt, true, no_reset_yet},
      {"a step that is not one", {{false, V::Calc("+", kept("count"), num(2))}}, 0, std::nullopt, true,
       no_reset_yet},
      {"reset on the server's new day", {{false, num(0), day_test(false)}}, 0, std::nullopt, false, server_clock},
      {"reset on the UTC new day", {{false, num(0), day_test(true)}}, 0, std::nullopt, false, utc_clock},
      {"reset twice on the same clock", {{false, num(0), day_test(false)}, {false, num(0), day_test(false)}}, 0,
       std::nullopt, false, server_clock},
      {"reset on both clocks", {{false, num(0), day_test(false)}, {false, num(0), day_test(true)}}, 0, std::nullopt,
       false, unrecognised_clock},
      {"reset without a day test", {{false, num(0), p(1)}}, 0, std::nullopt, false, unrecognised_clock},
      {"unrecognised, then the server's day",
       {{false, num(0)}, {false, num(0), day_test(false)}}, 0, std::nullopt, false, unrecognised_clock},
      {"set to the count of positions", {{false, positions, day_test(true)}}, 0, std::nullopt, false, utc_clock},
      {"set from the account", {{false, unknown_value(K::account)}}, 0, std::nullopt, true, no_reset_yet},
      {"set to a price", {{false, close_at(1)}}, 0, std::nullopt, true, no_reset_yet},
  };
  for (const Case& c : cases) {
    const KeptAssignment a = record_writes(c.writes);
    EXPECT_EQ(a.count, c.count) << c.what;
    EXPECT_EQ(a.first_place, c.first) << c.what;
    EXPECT_EQ(a.set_otherwise, c.set_otherwise) << c.what;
    EXPECT_EQ(a.reset_clock, c.reset_clock) << c.what;
  }
}

TEST(RecordKeptAssignmentTest, OnlyKeptGlobalsWhileTheProbeTickRuns) {
  Program p(
      "int count;\nint other;\ndouble levels[];\nvoid OnTick() { int count = 0; count++; other++; levels[0] = 1; }\n");
  Mql5Executor& ex = p.executor;
  ex.kept.variables = {"count", "levels"};
  // With an order marked, a `count++` that reached the global would be counted, so its absence
  // from the record shows that the local variable was told apart.
  ex.opening_order = true;
  (void)p.call("OnTick");
  // The same code runs twice, and only `discovery` differs between the runs.
  EXPECT_TRUE(ex.kept.assignments.empty()) << "nothing is noted outside the probe tick";

  ex.discovery = true;
  (void)p.call("OnTick");
  // The local count and the global other are not kept; the element is noted by its full name.
  ASSERT_EQ(ex.kept.assignments.size(), 1u);
  // The write to `levels[0]` is kept because its base name is "levels", while the record carries
  // the name with its brackets.
  EXPECT_TRUE(ex.kept.assignments.at("levels[]").set_otherwise);
}

TEST(RecordKeptAssignmentTest, TheExecutorNotesIncrementsWhereTheyAreWritten) {
  // Three spellings of a step of one and one step of two: the first three raise the count to 3,
  // the last sets set_otherwise on the same record.
  Program p("int count;\nvoid OnTick() { count++; count += 1; count = count + 1; count = count + 2; }\n");
  p.executor.kept.variables = {"count"};
  p.executor.discovery = true;
  p.executor.opening_order = true;
  (void)p.call("OnTick");
  const KeptAssignment& a = p.executor.kept.assignments.at("count");
  EXPECT_EQ(a.count, 3u);
  const auto start = static_cast<std::uint32_t>(p.source.find("count++"));
  // The place covers the whole text `count++`, seven characters from its start.
  EXPECT_EQ(a.first_place, (ByteSpan{start, start + 7}));
  EXPECT_TRUE(a.set_otherwise) << "the step of two";
}

TEST(KeepForClassificationTest, KeptBaseNamesWithoutAValueYet) {
  const NameSet kept_variables = {"levels", "trades"};
  std::map<std::string, V, std::less<>> kept_values;
  // Only the plain name "trades" has a value, so "trades[]" is still to be classified while
  // "trades" is not. "levels.x" fails for another reason: its base name is "x".
  kept_values.insert_or_assign("trades", S(S::EntriesToday{0}));
  for (const char* name : {"levels", "levels[]", "book.levels", "trades[]"}) {
    EXPECT_TRUE(keep_for_classification(kept_variables, kept_values, name)) << name;
  }
  for (const char* name : {"trades", "other", "levels.x"}) {
    EXPECT_FALSE(keep_for_classification(kept_variables, kept_values, name)) << name;
  }
}

}  // namespace
}  // namespace velmar::mql5
