#pragma once
// What the probe tick notes of each assignment to a variable kept between ticks, the day test
// under which one is set back, and the base name that decides whether a variable name is covered
// by a kept variable.
//   kept_base_name("book.rows[]");  // "rows"
//   record_kept_assignment(executor, place, step_of_one, value, span);
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "mql5/byte_span.hpp"
#include "mql5/exec/place.hpp"
#include "mql5/value/symbolic_value.hpp"
#include "mql5/value/value_walks.hpp"

namespace velmar::mql5 {

class Mql5Executor;

inline constexpr std::uint8_t no_reset_yet = 255;
inline constexpr std::uint8_t server_clock = 0;
inline constexpr std::uint8_t utc_clock = 1;
inline constexpr std::uint8_t unrecognised_clock = 2;  // no day test, or resets that disagree

// The probe tick's record of one variable, by its full name.
struct KeptAssignment {
  std::uint64_t count = 0;             // counted increments
  std::optional<ByteSpan> first_place;  // of the first counted increment
  bool set_otherwise = false;           // given a value that is neither a counted increment nor a reset
  std::uint8_t reset_clock = no_reset_yet;
};

// Every trailing "[]" dropped, the text after the last ".", every trailing "[]" dropped again.
[[nodiscard]] std::string_view kept_base_name(std::string_view name);

// Notes one write to a global `target` whose base name is kept, while the probe tick runs; the
// value written is not changed. An increment by one after a market buy or sell counts, 0 or a
// count of the program's own positions sets the variable back, anything else sets it otherwise.
void record_kept_assignment(Mql5Executor& executor, const Place& target, bool step_of_one, const SymbolicValue& value,
                            ByteSpan place);

// The clock of the first day test in the condition, depth first: an "==" or "!=" of a kept
// variable with midnight of the current date or with the day of the month of a time. `clock` is
// written only while it is still unrecognised_clock.
void reset_clock(const SymbolicCond& cond, std::uint8_t& clock);

// The base name is kept and the full name has no value in `kept_values` yet.
[[nodiscard]] bool keep_for_classification(const NameSet& kept_variables,
                                           const std::map<std::string, SymbolicValue, std::less<>>& kept_values,
                                           std::string_view name);

}  // namespace velmar::mql5
