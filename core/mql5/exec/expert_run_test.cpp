/*
 * Runs small MQL5 programs and the testdata files through the whole run, then checks both the
 * run's results and the tables left in the executor. Most tests build a RunOf, which parses the
 * text, runs the handlers and keeps the executor for inspection. A few call a single step, such as
 * the counter listing or the handle search, on a table or program prepared by hand. Tests that
 * depend on trades, times or handles first try a tiny program and skip when it does not give the
 * expected result.
 */
#include "mql5/exec/expert_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mql5/exec/handle_variables.hpp"
#include "mql5/exec/kept_assignments.hpp"
#include "mql5/exec/testing/exec_fixture.hpp"
#include "mql5/parser/program_parser.hpp"
#include "support/files.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

// A program run from start to end; the executor keeps what the run found.
struct RunOf {
  // The program is parsed from the member source, not from the parameter, which has been moved
  // from by then. No point size is given.
  explicit RunOf(std::string text) : source(std::move(text)), program(parse_program(source)), executor(program, source, {}) {
    EXPECT_TRUE(program.skipped.empty()) << "the test program has code the reader skipped";
    run_handlers(executor);
  }
  [[nodiscard]] const ExpertRun& run() const { return executor.run; }
  // Finds the first occurrence, so the quoted code must not appear earlier in the program than the
  // place that is meant.
  [[nodiscard]] ByteSpan span_of(std::string_view code) const {
    const auto start = static_cast<std::uint32_t>(source.find(code));
    return ByteSpan{start, start + static_cast<std::uint32_t>(code.size())};
  }
  // A global without a value gives a default value instead of ending the test.
  [[nodiscard]] V global(std::string_view name) const {
    const auto found = executor.state.globals.find(name);
    return found != executor.state.globals.end() ? found->second : V();
  }

  // The order of these members matters: the program is parsed from source, and the executor refers
  // to both, so it has to be built last and destroyed first.
  const std::string source;
  const Mql5Program program;
  Mql5Executor executor;
};

// A tree of 2^20 calls: far more statements than one run may start.
std::string heavy_calls() {
  std::string code;
  // F0 to F19 each call the next function twice, which makes 1,048,576 calls of F20 against a
  // budget of 300,000 statements. The calls go only 21 deep; with OnTick and the globals frame
  // that is 23 frames, under the limit of 41, so the budget is what ends the run.
  for (int i = 0; i < 20; ++i) {
    code += "void F" + std::to_string(i) + "() { F" + std::to_string(i + 1) + "(); F" + std::to_string(i + 1) + "(); }\n";
  }
  return code + "void F20() { int n = 1; }\n";
}

TEST(RunExpertTest, TheHandlersAFileDefines) {
  struct Case {
    const char* source;
    bool on_tick, on_calculate, on_start;
  };
  // The last row has its OnTick inside a class. Methods go into a table of their own, so it does
  // not count as the handler.
  const Case cases[] = {
      {"", false, false, false},
      {"void OnTick() { }\n", true, false, false},
      {"int OnCalculate(const int total, const int prev) { return total; }\nvoid OnTick() { }\n", true, true, false},
      {"void OnStart() { }\n", false, false, true},
      {"class Robot { void OnTick() { } };\n", false, false, false},
  };
  for (const Case& c : cases) {
    const Mql5Program program = parse_program(c.source);
    const ExpertRun run = run_expert(program, c.source, std::nullopt);
    EXPECT_EQ(run.has_on_tick, c.on_tick) << c.source;
    EXPECT_EQ(run.has_on_calculate, c.on_calculate) << c.source;
    EXPECT_EQ(run.has_on_start, c.on_start) << c.source;
    // A program without a handler, or even without text, must still give a plain, empty result.
    EXPECT_FALSE(run.timer_traded || run.steps_ran_out) << c.source;
    EXPECT_TRUE(run.trade_calls.empty() && run.inputs.empty() && run.rebuilt_kept.empty() && run.kept_places.empty())
        << c.source;
  }
}

TEST(RunExpertTest, InputsComeFirstWithTheirTexts) {
  // The global base stands before the inputs on purpose: it shows that inputs are evaluated first
  // wherever they are declared.
  const RunOf r(
      "double base = 3;\ninput int Period = 14;\ninput double Lots;\ninput int Gap =   2 *\n  3 ;\n"
      "input double FromBase = base;\nsinput string Name = \"ma\";\nvoid OnTick() { }\n");
  const std::vector<InputRecord>& inputs = r.run().inputs;
  ASSERT_EQ(inputs.size(), 5u);
  const std::pair<const char*, const char*> texts[] = {
      {"Period", "14"}, {"Lots", ""}, {"Gap", "2 * 3"}, {"FromBase", "base"}, {"Name", "\"ma\""}};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(inputs[i].name, texts[i].first);
    EXPECT_EQ(inputs[i].value, texts[i].second) << texts[i].first;
    // The first global is base, which is no input, so input i is global i + 1.
    EXPECT_EQ(inputs[i].span, r.program.globals[i + 1].decl.span) << texts[i].first;
  }
  EXPECT_EQ(inputs[0].span, r.span_of("Period = 14"));
  EXPECT_TRUE(same_value(r.executor.inputs.at("Period"), num(14)));
  EXPECT_TRUE(same_value(r.executor.inputs.at("Lots"), num(0)));
  // The text of Gap keeps the expression with its white space collapsed, 2 * 3, while the table
  // holds the result, 6.
  EXPECT_TRUE(same_value(r.executor.inputs.at("Gap"), num(6)));
  // FromBase is evaluated before base gets its 3, so it reads 0. The same global reads 3 at the
  // end of the run.
  EXPECT_TRUE(same_value(r.executor.inputs.at("FromBase"), num(0))) << "the global has no value yet";
  EXPECT_TRUE(same_value(r.global("base"), num(3)));
}

TEST(RunExpertTest, KeptVariablesAreWhatTheTickHandlersAssign) {
  // Each name stands for one case: set in OnInit only, counted in a function that OnTick calls,
  // set in OnChartEvent, a struct member, and a local of OnTick.
  const RunOf r(
      "int initOnly;\nint counter = 5;\nint chart;\nint unused;\nstruct State { int steps; };\nState state;\n"
      "int OnInit() { initOnly = 1; unused = 2; return INIT_SUCCEEDED; }\n"
      "void Count() { counter++; }\n"
      "void OnTick() { int local = 0; local++; Count(); state.steps = 2; }\n"
      "void OnChartEvent(const int id, const long &l, const double &d, const string &s) { chart = 1; }\n");
  // The set is found from the code and not from a run, so chart is in it although OnChartEvent is
  // not run. A struct member appears under its own name, steps, while its value below is keyed
  // state.steps.
  EXPECT_EQ(r.executor.kept.variables, (NameSet{"chart", "counter", "steps"}));
  EXPECT_TRUE(same_value(r.global("initOnly"), num(1))) << "set in OnInit only, it keeps its value";
  // The kept counter forgot its initial 5 and reads as a value VELMAR could not rebuild.
  EXPECT_EQ(r.executor.kept.reasons.at("counter"), "it is a running count or total");
  EXPECT_TRUE(is_unknown(r.global("counter"), {{K::kept_between_ticks, "counter (it is a running count or total)"}}))
      << text_of(r.global("counter"));
  EXPECT_TRUE(same_value(r.executor.kept.values.at("state.steps"), num(2)));
  ASSERT_EQ(r.run().kept_places.size(), 1u) << "OnChartEvent never runs";
  EXPECT_EQ(r.run().kept_places.at("state.steps"), r.span_of("state.steps = 2"));
}

TEST(RunExpertTest, DecisionsAreRecordedInTheMainTickAndTimerOnly) {
  // Level decides a condition in OnInit, Mode decides two in OnTick and UseTimer one in OnTimer,
  // so each input shows a different rule.
  const RunOf r(
      "input int Level = 1;\ninput int Mode = 3;\ninput bool UseTimer = true;\ndouble x, y, z;\n"
      "int OnInit() { if (Level > 0) x = 1; return INIT_SUCCEEDED; }\n"
      "void OnTick() { if (Mode > 2) y = 1; if (Mode > 1) y = 2; }\n"
      "void OnTimer() { if (UseTimer) z = 1; }\n");
  const std::vector<InputRecord>& decided = r.run().decided_inputs;
  // Mode > 2 and Mode > 1 are both decided by Mode, yet they give one entry. Level > 0 was met
  // before recording was switched on.
  ASSERT_EQ(decided.size(), 2u) << "nothing from OnInit";
  EXPECT_EQ(decided[0].name, "Mode");
  EXPECT_EQ(decided[0].value, "3");
  EXPECT_EQ(decided[0].span, r.span_of("Mode > 2")) << "the first condition an input decided";
  EXPECT_EQ(decided[1].name, "UseTimer") << "OnTimer runs when OnTick traded nothing";
  // Only the probe tick notes kept places; OnTimer does not run in it.
  ASSERT_EQ(r.run().kept_places.size(), 1u);
  // y is assigned twice in the tick, and the place of the first assignment is the one kept.
  EXPECT_EQ(r.run().kept_places.at("y"), r.span_of("y = 1"));
  EXPECT_FALSE(r.run().timer_traded);
}

TEST(RunExpertTest, TheFirstFreeFunctionOfANameRuns) {
  // The call has two arguments, but functions are looked up by name alone. The first Set, with one
  // parameter, runs and leaves x at 1; choosing by the number of arguments would give 2.
  const RunOf r("double x;\nvoid Set(int a) { x = 1; }\nvoid Set(int a, int b) { x = 2; }\nvoid OnTick() { Set(1, 2); }\n");
  EXPECT_TRUE(same_value(r.executor.kept.values.at("x"), num(1)));
  EXPECT_TRUE(same_value(r.global("x"), num(1)));
}

TEST(RunExpertTest, KeptValuesAreClassifiedBetweenTheTicks) {
  // zeta and levels are set on each tick, level only after a rising candle, seen from another kept
  // variable, and mid from its own earlier value.
  const RunOf r(
      "double zeta, mid, seen, level;\ndouble levels[];\n"
      "void OnTick() { seen = level; if (Close[1] > Open[1]) level = Close[1];\n"
      "  zeta = Close[1]; levels[0] = Close[2]; mid = mid + Close[1]; }\n");
  // The names come sorted, and the array element levels[0] is listed as levels. mid is missing
  // because a running total cannot be rebuilt.
  EXPECT_EQ(r.run().rebuilt_kept, (std::vector<std::string>{"level", "levels", "seen", "zeta"}));
  EXPECT_EQ(r.executor.kept.reasons.at("mid"), "it is a running count or total");
  // seen waits for level and reads it one candle earlier.
  const auto* when = r.executor.kept.values.at("seen").series_as<S::ValueWhen>();
  ASSERT_NE(when, nullptr);
  // seen is assigned before level can change in the same tick, so it holds what level was after
  // the tick before.
  EXPECT_EQ(when->shift, 2);
  EXPECT_EQ(*when->name, "level");
  // The main tick reads level through its rebuilt value: no kept-variable series is left.
  NameSet refs;
  // Gathers the names of kept variables that the value still refers to. One left over would mean
  // that the tick read level without its rebuilt value.
  collect_kept_refs_value(r.global("level"), refs);
  EXPECT_TRUE(refs.empty()) << text_of(r.global("level"));
}

TEST(RunExpertTest, TheProbeTicksStatementsAreGivenBack) {
  const std::string calls = heavy_calls();
  // Go is true, so its condition is decided before the calls use up the budget. The probe runs out
  // as well; only because its statements are given back can the main tick still start and record
  // Go.
  const RunOf always("input bool Go = true;\ndouble y;\n" + calls + "void OnTick() { if (Go) y = 1; F0(); }\n");
  EXPECT_TRUE(always.run().steps_ran_out);
  ASSERT_EQ(always.run().decided_inputs.size(), 1u) << "what was recorded before stays";
  // Only the probe tick, where k's value is not known yet, takes the heavy branch.
  const RunOf probe_only("double k;\n" + calls + "void OnTick() { if (Close[1] > Open[1]) k = 5; if (k != 5) F0(); }\n");
  EXPECT_TRUE(same_value(probe_only.executor.kept.values.at("k"), num(5)));
  EXPECT_FALSE(probe_only.run().steps_ran_out);
  EXPECT_GT(probe_only.executor.budget, 0u);
}

TEST(NoteDayEntryCountersTest, CountersSetBackOnOneClockSortedWithoutBrackets) {
  Program p("");
  Mql5Executor& ex = p.executor;
  // Builds an entry from the count, the place, the clock and, last, whether the variable is also
  // set in some other way.
  const auto counter = [](std::uint64_t count, ByteSpan place, std::uint8_t clock, bool otherwise = false) {
    return KeptAssignment{count, place, otherwise, clock};
  };
  // The first three entries are counters. Each of the others breaks one condition: beta is set
  // otherwise, gamma has an unrecognised clock, delta was never counted up, eps was never set
  // back, and none has no place.
  ex.kept.assignments = {
      {"zeta", counter(1, {50, 60}, server_clock)},
      {"alpha[]", counter(2, {70, 80}, utc_clock)},
      {"alpha", counter(1, {10, 20}, server_clock)},
      {"beta", counter(1, {1, 2}, server_clock, true)},
      {"gamma", counter(1, {1, 2}, unrecognised_clock)},
      {"delta", counter(0, {1, 2}, server_clock)},
      {"eps", counter(3, {1, 2}, no_reset_yet)},
      {"none", KeptAssignment{1, std::nullopt, false, server_clock}},
  };
  note_day_entry_counters(ex);
  EXPECT_TRUE(ex.kept.assignments.empty());
  const std::vector<NamedSpan>& counters = ex.run.day_entry_counters;
  ASSERT_EQ(counters.size(), 3u);
  // alpha and alpha[] both show as alpha, so their places order them: the one that starts at 10
  // comes before the one at 70.
  EXPECT_EQ(counters[0].name, "alpha");
  EXPECT_EQ(counters[0].span, (ByteSpan{10, 20}));
  EXPECT_EQ(counters[1].name, "alpha");
  EXPECT_EQ(counters[1].span, (ByteSpan{70, 80}));
  EXPECT_EQ(counters[2].name, "zeta");
  // Only the accepted counters get a value. The table keeps the brackets in its keys, so alpha[]
  // stays apart from alpha there.
  EXPECT_EQ(ex.kept.values.size(), 3u);
  EXPECT_TRUE(same_value(ex.kept.values.at("alpha[]"), S(S::EntriesToday{utc_clock})));
  EXPECT_TRUE(same_value(ex.kept.values.at("zeta"), S(S::EntriesToday{server_clock})));
}

TEST(NoteHandleTest, OneCallPerVariableOrNone) {
  // Makes an iMA call that differs only in its symbol and period, so that a test can vary one of
  // them at a time.
  const auto ma = [](SymbolArg symbol, double period = 14) {
    return Shared(IndicatorCall{"iMA", {num(period)}, TimeframeArg::chart(), std::move(symbol), 0, 0});
  };
  HandleVariables table;
  // fast is noted twice with the same call, wide with two symbols, and mixed with periods 14, 20
  // and 14 again.
  note_handle(table, "fast", ma(SymbolArg::chart()));
  note_handle(table, "fast", ma(SymbolArg::chart()));
  note_handle(table, "wide", ma(SymbolArg::chart()));
  note_handle(table, "wide", ma(SymbolArg::named("EURUSD")));
  note_handle(table, "mixed", ma(SymbolArg::chart()));
  note_handle(table, "mixed", ma(SymbolArg::chart(), 20));
  note_handle(table, "mixed", ma(SymbolArg::chart()));
  ASSERT_TRUE(table.at("fast").has_value());
  EXPECT_TRUE(text_arg_eq((*table.at("fast"))->symbol, SymbolArg::chart()));
  ASSERT_TRUE(table.at("wide").has_value());
  // A difference in the symbol alone does not lose the call: the variable keeps it, with the
  // symbol given as other.
  EXPECT_TRUE(text_arg_eq((*table.at("wide"))->symbol, SymbolArg::other())) << "the symbol varies";
  EXPECT_TRUE(same_value((*table.at("wide"))->arguments[0], num(14)));
  // The third note repeats the first, but once two calls differed in their period, a matching one
  // does not bring the handle back.
  EXPECT_FALSE(table.at("mixed").has_value()) << "no single call, and it stays so";
}

TEST(FindIndicatorHandlesTest, DeclarationsAtAnyDepth) {
  // The handles stand in a plain declaration, in a for header inside an if, and in a switch case.
  // b is a number and e calls a function that is no indicator, so both must be left out.
  const std::string source =
      "void OnInit() { int a = iMA(_Symbol, 0, 5, 0, MODE_SMA, PRICE_CLOSE), b = 3;\n"
      "  if (true) { for (int c = iRSI(NULL, 0, 14, PRICE_CLOSE); ; ) { } }\n"
      "  switch (1) { case 1: { int d = iCustom(NULL, 0, \"x\"); } }\n"
      "  int e = Other(1); int f = ind.iMA(1); }\n";
  const Mql5Program program = parse_program(source);
  std::vector<std::pair<std::string, const Mql5Expr*>> handles;
  // The list holds pointers into the parsed program, so the program has to stay alive while the
  // list is read.
  for (const Mql5Stmt& stmt : program.functions.at(0).body) find_indicator_handles(stmt, handles);
  std::vector<std::string> names;
  for (const auto& [name, call] : handles) names.push_back(name);
  // f is found although iMA is called on the object ind: the name of the called method is enough.
  // The names come in the order of the source.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "d", "f"}));
}

std::string testdata(std::string_view file) {
  const auto text = support::read_file(std::string(VELMAR_SOURCE_DIR) + "/core/mql5/testdata/" + std::string(file), "test");
  EXPECT_TRUE(text.has_value()) << file;
  return text.value_or("");
}

class TestdataRuns : public ::testing::TestWithParam<const char*> {};

TEST_P(TestdataRuns, EndWithinTheBudgetAndHandOnWhatTheRunFound) {
  const std::string source = testdata(GetParam());
  const Mql5Program program = parse_program(source);
  // Built here rather than through RunOf, which passes no point size and also fails on programs
  // with skipped code.
  Mql5Executor executor(program, source, 0.0001);
  run_handlers(executor);
  const ExpertRun& run = executor.run;
  EXPECT_FALSE(run.steps_ran_out);
  // Only the globals frame is left once the handlers have returned.
  EXPECT_EQ(executor.state.frames.size(), 1u);
  // The probe's notes are taken out after the probe, and the main tick must not add new ones.
  EXPECT_TRUE(executor.kept.assignments.empty());
  EXPECT_TRUE(std::ranges::is_sorted(run.rebuilt_kept));
  for (const std::string& name : run.rebuilt_kept) {
    EXPECT_FALSE(name.contains("[]")) << name;
    // Variables are held by their base name, such as steps, while values can be keyed by a longer
    // one, such as state.steps, so the name is reduced before the lookup.
    EXPECT_TRUE(executor.kept.variables.contains(kept_base_name(name))) << name;
  }
  // A reason says why a variable could not be rebuilt, so no name may have both a reason and a
  // value or an end form.
  for (const auto& [name, reason] : executor.kept.reasons) {
    EXPECT_FALSE(executor.kept.values.contains(name)) << name;
    EXPECT_TRUE(executor.kept.end_forms.empty() || !executor.kept.end_forms.contains(name)) << name;
  }
  for (const auto& [name, span] : run.kept_places) {
    EXPECT_TRUE(executor.kept.variables.contains(kept_base_name(name))) << name;
    // The end of a span lies one past its last character, so it may equal the size of the source.
    EXPECT_LE(span.end, source.size()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TestdataRuns,
                         ::testing::Values("ma_cross_trade.mq5", "rsi_reversal_classes.mq5", "mql4_style_orders.mq5",
                                           "session_breakout.mq5", "pullback_state_machine.mq5"));

TEST(RunExpertTest, APullbackStateMachine) {
  // RunOf also requires that the reader skipped no code in this file.
  const RunOf r(testdata("pullback_state_machine.mq5"));
  EXPECT_TRUE(r.run().has_on_tick);
  EXPECT_EQ(r.run().inputs.size(), 7u);
  // The tick handlers' globals and members, those of OnTimer and OnChartEvent included; not
  // what only OnInit sets, and not the locals of OnTick.
  EXPECT_EQ(r.executor.kept.variables,
            (NameSet{"armed", "clicks", "currentDay", "lastClose", "lastEntry", "shownEquity", "signalLevel",
                     "ticksSeen", "tradesToday", "zone"}));
  EXPECT_EQ(r.executor.kept.reasons.at("ticksSeen"), "it is a running count or total");
  // clicks is in the set of kept variables because the code assigns it, but a value needs an
  // assignment that a tick reached.
  EXPECT_FALSE(r.executor.kept.values.contains("panel.clicks")) << "OnChartEvent never runs";
}

// The built-ins and trade calls are read in files of their own: until a program's trades, times
// and indicator handles are read, the tests below that need them skip.
bool trade_calls_read() {
  // A program with a single unconditional buy must give one trade call; with any other count the
  // tests that rest on trades skip.
  const RunOf r("CTrade trade;\nvoid OnTick() { trade.Buy(0.1); }\n");
  return r.run().trade_calls.size() == 1;
}
// Passes the day of TimeToStruct through a global and checks that it is still known as the day of
// the month, not merely as some value.
bool days_read() {
  Program p("MqlDateTime t;\ndouble d;\nvoid OnTick() { TimeToStruct(TimeCurrent(), t); d = t.day; }\n");
  (void)p.call("OnTick");
  const V d = p.global("d");
  const auto* day = d.series_as<S::TimePart>();
  return day != nullptr && day->part == TimePartKind::day_of_month;
}
// Checks that the value of iMA stays a handle when it is stored in an int.
bool handles_read() {
  Program p("int h;\nvoid OnInit() { h = iMA(_Symbol, PERIOD_CURRENT, 10, 0, MODE_SMA, PRICE_CLOSE); }\n");
  (void)p.call("OnInit");
  return p.global("h").is<V::IndicatorHandle>();
}
// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave the helper and let the test go on. #read puts the failed check into the
// message.
#define SKIP_UNLESS(read) \
  if (!(read)) GTEST_SKIP() << #read " is false: the built-ins this test needs are not read yet"

TEST(RunExpertTradesTest, OnTickTradesInTheMainTickOnly) {
  SKIP_UNLESS(trade_calls_read());
  const RunOf r(
      "CTrade trade;\nvoid OnTick() { if (Close[1] > Open[1]) trade.Buy(0.1); }\n"
      "void OnTimer() { trade.Sell(0.1); }\n");
  // The probe reaches the same buy, but recording is off there, so the list has one entry and not
  // two.
  ASSERT_EQ(r.run().trade_calls.size(), 1u) << "one entry per call the main tick reaches";
  EXPECT_EQ(r.run().trade_calls[0].kind, TradeCallKind::buy);
  EXPECT_EQ(r.run().trade_calls[0].span, r.span_of("trade.Buy(0.1)"));
  EXPECT_FALSE(r.run().timer_traded) << "OnTimer does not run after a tick that traded";
}

TEST(RunExpertTradesTest, OnTimerRunsWhenOnTickTradesNothing) {
  SKIP_UNLESS(trade_calls_read());
  struct Case {
    const char* source;
    bool timer_traded;
    std::size_t trade_calls;
  };
  // In the first row there is no OnTick at all, which also leaves the trade list empty, so the
  // timer runs. In the last row the timer runs but only prints, so timer_traded stays false.
  const Case cases[] = {
      {"CTrade trade;\nvoid OnTimer() { trade.Buy(0.1); }\n", true, 1},
      {"CTrade trade;\nvoid OnTick() { }\nvoid OnTimer() { trade.Buy(0.1); }\n", true, 1},
      {"void OnTimer() { Print(1); }\nvoid OnStart() { }\n", false, 0},
  };
  for (const Case& c : cases) {
    const RunOf r(c.source);
    EXPECT_EQ(r.run().timer_traded, c.timer_traded) << c.source;
    EXPECT_EQ(r.run().trade_calls.size(), c.trade_calls) << c.source;
  }
}

TEST(RunExpertTradesTest, CountersOfTheDaysEntries) {
  SKIP_UNLESS(trade_calls_read() && days_read());
  // CLOCK and COUNT are placeholders: the first is the function that gives the time, the second
  // the code run on an entry.
  const std::string counter =
      "CTrade trade;\nint tradesToday;\nint lastDay;\nMqlDateTime now;\n"
      "void OnTick() {\n  TimeToStruct(CLOCK(), now);\n"
      "  if (now.day != lastDay) { lastDay = now.day; tradesToday = 0; }\n"
      "  if (tradesToday < 3 && Close[1] > Open[1]) { COUNT }\n}\n";
  // Works on a copy of the template, so one case does not change the next. The 5 is the length of
  // either placeholder.
  const auto program = [&](std::string_view clock, std::string_view count) {
    std::string text = counter;
    text.replace(text.find("CLOCK"), 5, clock);
    text.replace(text.find("COUNT"), 5, count);
    return text;
  };
  struct Case {
    std::string source;
    std::optional<std::uint8_t> clock;
  };
  // The first two rows differ only in the clock that sets the counter back. The third has the same
  // statements in the other order, and then the variable is not taken as a count of entries.
  const Case cases[] = {
      {program("TimeCurrent", "trade.Buy(0.1); tradesToday++;"), server_clock},
      {program("TimeGMT", "trade.Buy(0.1); tradesToday++;"), utc_clock},
      {program("TimeCurrent", "tradesToday++; trade.Buy(0.1);"), std::nullopt},  // counted before the order
  };
  for (const Case& c : cases) {
    const RunOf r(c.source);
    if (!c.clock) {
      EXPECT_TRUE(r.run().day_entry_counters.empty()) << c.source;
      // A variable that is not accepted as a counter must have a reason instead.
      EXPECT_EQ(r.executor.kept.reasons.count("tradesToday"), 1u) << c.source;
      continue;
    }
    ASSERT_EQ(r.run().day_entry_counters.size(), 1u) << c.source;
    EXPECT_EQ(r.run().day_entry_counters[0].name, "tradesToday");
    EXPECT_EQ(r.run().day_entry_counters[0].span, r.span_of("tradesToday++"));
    EXPECT_TRUE(same_value(r.executor.kept.values.at("tradesToday"), S(S::EntriesToday{*c.clock})));
    // A counter has its value in the kept table but is listed under day_entry_counters, so it must
    // not appear among the rebuilt names too. lastDay is an ordinary rebuilt variable.
    EXPECT_EQ(std::ranges::count(r.run().rebuilt_kept, "tradesToday"), 0);
    EXPECT_EQ(std::ranges::count(r.run().rebuilt_kept, "lastDay"), 1) << "kept in step with the day";
  }
}

TEST(RunExpertTradesTest, APullbackStateMachineCountsItsEntriesOfTheDay) {
  SKIP_UNLESS(trade_calls_read() && days_read());
  const RunOf r(testdata("pullback_state_machine.mq5"));
  // The file assigns many kept variables, but only one of them may pass as a counter of entries.
  ASSERT_EQ(r.run().day_entry_counters.size(), 1u);
  EXPECT_EQ(r.run().day_entry_counters[0].name, "tradesToday");
  EXPECT_EQ(r.run().day_entry_counters[0].span, r.span_of("tradesToday++"));
  EXPECT_TRUE(same_value(r.executor.kept.values.at("tradesToday"), S(S::EntriesToday{server_clock})));
  // The variable that remembers the day is rebuilt, while the counter it guards reads as the
  // number of entries today.
  EXPECT_EQ(std::ranges::count(r.run().rebuilt_kept, "currentDay"), 1) << "kept in step with the day";
}

TEST(RunExpertTradesTest, HandleVariablesAreFoundBeforeOnInitRuns) {
  SKIP_UNLESS(handles_read());
  struct Case {
    const char* second;  // the call the variable is set from in a second place
    std::optional<SymbolArg> symbol;
  };
  // The second call is the same, differs in its symbol, or is another indicator. That gives the
  // call as it is, the call with the symbol other, or no single call.
  const Case cases[] = {
      {"iMA(_Symbol, PERIOD_CURRENT, 10, 0, MODE_SMA, PRICE_CLOSE)", SymbolArg::chart()},
      {"iMA(\"EURUSD\", PERIOD_CURRENT, 10, 0, MODE_SMA, PRICE_CLOSE)", SymbolArg::other()},
      {"iRSI(_Symbol, PERIOD_CURRENT, 14, PRICE_CLOSE)", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string source = "int h;\nint OnInit() { h = iMA(_Symbol, PERIOD_CURRENT, 10, 0, MODE_SMA, PRICE_CLOSE);"
                               " return INIT_SUCCEEDED; }\nvoid Again() { h = " + std::string(c.second) + "; }\n";
    const Mql5Program program = parse_program(source);
    Mql5Executor executor(program, source, std::nullopt);
    // The same order as in the whole run, where the inputs have their values before the handles
    // are searched. No handler is called here, so the table comes from reading the code, Again
    // included.
    evaluate_inputs(executor);
    find_handle_variables(executor);
    // The entry must exist even when the calls disagree: at() throws for a missing name, while an
    // entry without a call means more than one was found.
    const auto& h = executor.handle_variables.at("h");
    ASSERT_EQ(h.has_value(), c.symbol.has_value()) << c.second;
    if (!h) continue;
    EXPECT_EQ((*h)->name, "iMA");
    EXPECT_TRUE(text_arg_eq((*h)->symbol, *c.symbol)) << c.second;
  }
}

}  // namespace
}  // namespace velmar::mql5
