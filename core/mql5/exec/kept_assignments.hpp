#pragma once
// What the probe tick notes of each assignment to a variable kept between ticks, and the base
// name that decides whether a variable name is covered by a kept variable.
//   kept_base_name("book.rows[]");  // "rows"
//   record_kept_assignment(executor, place, step_of_one, value, span);
#include <cstdint>
#include <optional>
#include <string_view>

#include "mql5/byte_span.hpp"
#include "mql5/exec/place.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

// The probe tick's record of one variable, by its full name.
struct KeptAssignment {
  std::uint64_t count = 0;             // counted increments
  std::optional<ByteSpan> first_place;  // of the first counted increment
  bool set_otherwise = false;
  std::uint8_t reset_clock = 255;  // 255 no reset yet, 0 server clock, 1 UTC, 2 unrecognised or mixed
};

// Every trailing "[]" dropped, the text after the last ".", every trailing "[]" dropped again.
[[nodiscard]] std::string_view kept_base_name(std::string_view name);

// Notes one write to `target` while the probe tick runs; the value written is not changed.
void record_kept_assignment(Mql5Executor& executor, const Place& target, bool step_of_one, const SymbolicValue& value,
                            ByteSpan place);

}  // namespace velmar::mql5
