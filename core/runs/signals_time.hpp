#pragma once
// The time field of a signals file: Unix milliseconds, or a UTC calendar date with an optional time.
//   parse_signals_time("1709251200000");          // 1709251200000
//   parse_signals_time("2024-03-01T00:00:00Z");   // 1709251200000
//   parse_signals_time("2024-3-1");               // nullopt
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmar::runs {

// Digits only: that many milliseconds (nullopt on overflow). Otherwise YYYY-MM-DD, optionally
// followed by a space or "T" and HH:MM or HH:MM:SS, optionally ending in "Z"; white space around is ignored.
[[nodiscard]] std::optional<std::int64_t> parse_signals_time(std::string_view field);

}  // namespace velmar::runs
