/*
 * Checks the argument readers with tables of inputs and expected results. The timeframe, order
 * type and name tests pass values straight in. The date test needs a small program, since
 * date_part takes an expression and reads the fields from the executor's variables. Failure
 * messages print the value or name concerned, which tells the rows of a table apart.
 */
#include "mql5/exec/argument_readers.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "mql5/exec/testing/exec_fixture.hpp"
#include "mql5/exec/variable_access.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

// The rows cover the three outcomes: the chart's own timeframe, a length in minutes, and a name
// kept because no length could be read. D7 expects the same 1440 as D1, since the number after D
// is not used.
TEST(TimeframeArgTest, PeriodNamesNumbersAndTheRest) {
  struct Case {
    V value;
    TimeframeArg expected;
  };
  // This text must equal the reader's own constant, or the rows that expect a run-time timeframe
  // fail.
  const TimeframeArg run_time = TimeframeArg::named("a timeframe chosen at run time");
  const auto k = [](const char* name) { return V::named_constant(name); };
  const Case cases[] = {
      {num(0), TimeframeArg::chart()},
      {k("NULL"), TimeframeArg::chart()},
      {k("PERIOD_CURRENT"), TimeframeArg::chart()},
      {k("PERIOD_M15"), TimeframeArg::of_minutes(15)},
      {k("PERIOD_H4"), TimeframeArg::of_minutes(240)},
      {k("PERIOD_D1"), TimeframeArg::of_minutes(1440)},
      {k("PERIOD_D7"), TimeframeArg::of_minutes(1440)},
      {k("PERIOD_W1"), TimeframeArg::of_minutes(10080)},
      {k("PERIOD_MN1"), TimeframeArg::of_minutes(43200)},
      {k("PERIOD_MN"), TimeframeArg::of_minutes(43200)},
      {k("PERIOD_H0"), TimeframeArg::named("PERIOD_H0")},
      {k("PERIOD_M0"), TimeframeArg::named("PERIOD_M0")},
      {k("PERIOD_X1"), TimeframeArg::named("PERIOD_X1")},
      {k("PERIOD_M99999999999"), TimeframeArg::named("PERIOD_M99999999999")},  // too large for 32 bits
      {k("PERIOD_H4000000000"), TimeframeArg::named("PERIOD_H4000000000")},    // minutes past 32 bits
      {k("MY_FRAME"), TimeframeArg::named("MY_FRAME")},
      {num(16385), run_time},
      {V::text("H1"), run_time},
      {close_at(1), run_time},
  };
  // The input is printed on failure, since the loop gives each row the same source location.
  for (const Case& c : cases) {
    EXPECT_TRUE(timeframe_arg_eq(timeframe_arg(c.value), c.expected)) << text_of(c.value);
  }
}

// Fractions and NaN are here to pin that a number is compared exactly with 0 and 1 and is
// otherwise pending. The bare name BUY lacks both known prefixes, so its side stays open until run
// time.
TEST(OrderTypeOfTest, OrderTypesAsTradeCallKinds) {
  using T = TradeCallKind;
  const std::pair<V, T> cases[] = {
      {num(0), T::buy},
      {num(1), T::sell},
      {num(0.5), T::pending},
      {num(NAN), T::pending},
      {V::named_constant("OP_BUY"), T::buy},
      {V::named_constant("ORDER_TYPE_SELL"), T::sell},
      {V::named_constant("OP_BUYLIMIT"), T::pending},
      {V::named_constant("ORDER_TYPE_BUY_STOP"), T::pending},
      {V::named_constant("BUY"), T::run_time_side},
      {close_at(1), T::run_time_side},
  };
  for (const auto& [value, kind] : cases) EXPECT_EQ(order_type_of(value), kind) << text_of(value);
}

// The rejected names include Positio, one letter short of a prefix, and orderSend, which differs
// from a match only in the case of its first letter.
TEST(IsTradeStateFunctionTest, NamesThatReadTheProgramsOwnOrders) {
  for (const char* name : {"OrdersTotal", "PositionGetDouble", "HistorySelectByPosition", "DealGet"}) {
    EXPECT_TRUE(is_trade_state_function(name)) << name;
  }
  for (const char* name : {"AccountInfoDouble", "iOpen", "Positio", "orderSend"}) {
    EXPECT_FALSE(is_trade_state_function(name)) << name;
  }
}

// The date fields always come from the clock named by utc, while hour, min and sec vary by row.
// The second row traces 9 * 3600 + 30 * 60 + 5 = 34205.
TEST(DatePartTest, AStructureOfClockPartsIsAMoment) {
  struct Case {
    bool utc;
    V hour, min, sec;
    V expected;
  };
  // Parts are made at shift 1, the one shift that date_part accepts.
  const auto part = [](TimePartKind kind, bool utc) { return V(S(S::TimePart{1, kind, utc})); };
  const Case cases[] = {
      {false, num(0), num(0), num(0), V::DateTime{0, 0, false, false}},
      {true, num(9), num(30), num(5), V::DateTime{34205, 0, false, true}},
      {false, part(TimePartKind::hour, false), part(TimePartKind::minute, false), num(0), V::DateTime{0, 0, true, false}},
      {true, part(TimePartKind::hour, false), part(TimePartKind::minute, false), num(0),
       unknown_value(K::date_or_clock, "a date")},  // another clock
      {false, close_at(1), num(0), num(0), unknown_value(K::date_or_clock, "a date")},
  };
  // A new program for each row keeps the fields of one case from reaching the next.
  for (const Case& c : cases) {
    Program p("MqlDateTime t;\nvoid OnTick() { t; }\n");
    const auto set = [&](const char* field, const V& value) {
      write_place(p.executor, Place::global(std::string("t.") + field), value);
    };
    set("year", part(TimePartKind::year, c.utc));
    set("mon", part(TimePartKind::month, c.utc));
    set("day", part(TimePartKind::day_of_month, c.utc));
    set("hour", c.hour);
    set("min", c.min);
    set("sec", c.sec);
    // The handler's only statement is the bare name t, which supplies the expression that
    // date_part resolves to the global written above.
    const Mql5Expr& t = p.executor.functions.at("OnTick")->body[0].as<stmt::Expr>()->expr;
    EXPECT_TRUE(same_value(date_part(p.executor, t), c.expected)) << text_of(c.expected);
  }
  // A structure filled from a fixed date.
  Program fixed("MqlDateTime t;\nvoid OnTick() { t; }\n");
  const Mql5Expr& t = fixed.executor.functions.at("OnTick")->body[0].as<stmt::Expr>()->expr;
  EXPECT_TRUE(same_value(date_part(fixed.executor, t), unknown_value(K::date_or_clock, "a date")));
}

}  // namespace
}  // namespace velmar::mql5
