// The clock and calendar built-ins: the current time as the time of the candle decided, its
// calendar parts, and date structures filled from a moment and put back together.
#include "mql5/exec/builtin_time.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "mql5/exec/argument_readers.hpp"
#include "mql5/exec/builtin_arguments.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/exec/internal/builtin_rows.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/value/value_texts.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using S = SymbolicSeries;
using internal::BuiltinCall;

constexpr std::string_view time_conversion = "a time conversion";
constexpr double seconds_per_day = 86400;

// Used both as the answer for a moment that can't be split and as the filling of a structure
// before its fields are written.
V unknown_date() { return V::unknown(ReasonKind::date_or_clock, texts::date); }

// The part of the last closed candle's time.
V candle_part(TimePartKind part, bool utc) { return S(S::TimePart{1, part, utc}); }

// Ties a function without arguments to a part of the last closed candle's time. The rows below are
// built from the same table that calendar_part searches.
struct CalendarPart {
  std::string_view name;
  TimePartKind part;
};
constexpr std::array<CalendarPart, 6> calendar_parts = {{
    {"Year", TimePartKind::year},
    {"Month", TimePartKind::month},
    {"Day", TimePartKind::day_of_month},
    {"DayOfWeek", TimePartKind::day_of_week},
    {"Hour", TimePartKind::hour},
    {"Minute", TimePartKind::minute},
}};

// Ties a function taking a time to a field name. The names must match those time_struct_field
// returns, or field_of_time finds nothing and answers with an unknown date.
struct FieldFunction {
  std::string_view name;
  std::string_view field;
};
constexpr std::array<FieldFunction, 6> field_functions = {{
    {"TimeYear", "year"},
    {"TimeMonth", "mon"},
    {"TimeDay", "day"},
    {"TimeDayOfWeek", "day_of_week"},
    {"TimeHour", "hour"},
    {"TimeMinute", "min"},
}};

// The current time has offset 0 from now and no candles back. It differs from utc_now only in the
// last flag, which the calendar parts carry on.
V server_now(const BuiltinCall&, const std::vector<V>&) { return V::DateTime{0, 0, true, false}; }
V utc_now(const BuiltinCall&, const std::vector<V>&) { return V::DateTime{0, 0, true, true}; }

V calendar_part(const BuiltinCall& call, const std::vector<V>&) {
  // The search result is used without a check for the end. That holds because this function is
  // registered only for names taken from calendar_parts; field_of_time relies on field_functions
  // in the same way.
  return candle_part(std::ranges::find(calendar_parts, call.name, &CalendarPart::name)->part, false);
}

// TimeHour(time) and the like: one field of the moment.
V field_of_time(const BuiltinCall& call, const std::vector<V>& values) {
  const std::string_view field = std::ranges::find(field_functions, call.name, &FieldFunction::name)->field;
  // The list is empty for a value that is no usable moment, such as the number 3661, and the
  // search then ends in an unknown date.
  const std::vector<TimeField> fields = time_struct_field(arg_value(values, 0));
  const auto found = std::ranges::find(fields, field, &TimeField::name);
  return found != fields.end() ? found->value : unknown_date();
}

// TimeToStruct(time, structure).
V time_to_struct_call(const BuiltinCall& call, const std::vector<V>& values) {
  if (call.args.size() > 1) {
    if (const std::optional<Place> place = resolve_place(call.executor, call.args[1])) {
      time_to_struct(call.executor, *place, values[0]);
    }
  }
  return V::unknown(ReasonKind::bookkeeping, time_conversion);
}

// StructToTime(structure).
V struct_to_time(const BuiltinCall& call, const std::vector<V>&) {
  // The argument is passed on as an expression, not a value, since date_part has to look at the
  // structure's own fields. Its row therefore has an evaluation mask of 0.
  return call.args.empty() ? unknown_date() : date_part(call.executor, call.args.front());
}

using internal::every_argument;

constexpr auto rows = [] {
  // The 5 counts the rows written by hand below. Adding one means raising it, because a write past
  // the end of the array stops the constant evaluation from compiling.
  std::array<internal::BuiltinRow, 5 + calendar_parts.size() + field_functions.size()> rows{};
  std::size_t i = 0;
  rows[i++] = {"TimeToStruct", internal::arguments({0}), time_to_struct_call};
  rows[i++] = {"StructToTime", 0, struct_to_time};
  rows[i++] = {"TimeCurrent", every_argument, server_now};
  rows[i++] = {"TimeTradeServer", every_argument, server_now};
  rows[i++] = {"TimeGMT", every_argument, utc_now};
  for (const CalendarPart& p : calendar_parts) rows[i++] = {p.name, every_argument, calendar_part};
  for (const FieldFunction& f : field_functions) rows[i++] = {f.name, every_argument, field_of_time};
  return rows;
}();

}  // namespace

std::span<const internal::BuiltinRow> internal::time_builtins() { return rows; }

std::vector<TimeField> time_struct_field(const SymbolicValue& value) {
  const auto* d = value.as<V::DateTime>();
  if (d == nullptr || d->candles_back != 0) return {};
  V hour;
  V min;
  V sec;
  if (d->from_now) {
    // Now stands for the candle's time, so its hour and minute stay symbolic and its seconds are
    // 0. A shifted time such as now plus 60 seconds has no such parts and gives no fields.
    if (d->offset != 0) return {};
    hour = candle_part(TimePartKind::hour, d->utc);
    min = candle_part(TimePartKind::minute, d->utc);
    sec = V::number(0);
  } else {
    const double t = d->offset;
    // Accepts whole seconds from 0 to 86399. Written as a negation, the test also turns away NaN,
    // for which each comparison is false.
    if (!(t >= 0 && t < seconds_per_day && t == std::floor(t))) return {};
    hour = V::number(std::floor(t / 3600));
    // For 34200 the hour is 9, the remainder 1800 gives minute 30, and the second is 0. For 86399
    // the parts are 23, 59 and 59.
    min = V::number(std::floor(std::fmod(t, 3600) / 60));
    sec = V::number(std::fmod(t, 60));
  }
  // Even for a fixed time of day the date parts are the candle's, as only the clock part is known.
  return {
      {"year", candle_part(TimePartKind::year, d->utc)},
      {"mon", candle_part(TimePartKind::month, d->utc)},
      {"day", candle_part(TimePartKind::day_of_month, d->utc)},
      {"day_of_week", candle_part(TimePartKind::day_of_week, d->utc)},
      {"hour", std::move(hour)},
      {"min", std::move(min)},
      {"sec", std::move(sec)},
  };
}

void time_to_struct(Mql5Executor& executor, const Place& structure, const SymbolicValue& time) {
  // Must come before the field writes, which then stand over it. When the time gives no fields,
  // this is all that is written, and reading a field yields the unknown date.
  write_place(executor, structure, unknown_date());
  for (TimeField& f : time_struct_field(time)) {
    write_place(executor, member_place(structure, "." + std::string(f.name)), std::move(f.value));
  }
}

}  // namespace velmar::mql5
