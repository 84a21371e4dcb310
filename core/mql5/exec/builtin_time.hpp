#pragma once
// The calendar fields of a moment, as a date structure holds them, and the filling of such a
// structure.
//   time_struct_field(SymbolicValue::DateTime{3661, 0, false, false});  // ..., hour 1, min 1, sec 1
//   time_to_struct(executor, Place::local("dt", 1), now);                // dt.hour is the candle's hour
#include <string_view>
#include <vector>

#include "mql5/exec/place.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

struct TimeField {
  std::string_view name;  // "year", "mon", "day", "day_of_week", "hour", "min" or "sec"
  SymbolicValue value;
};

// The seven fields in that order for the current time or a time of day on the current candle;
// none for any other value.
[[nodiscard]] std::vector<TimeField> time_struct_field(const SymbolicValue& value);

// The structure becomes an unknown date and each field of the time is written to its field place.
void time_to_struct(Mql5Executor& executor, const Place& structure, const SymbolicValue& time);

}  // namespace velmar::mql5
