#pragma once
// Two small steps of the translation driver: the lines of the inputs that decided a branch, and
// the timeframe the comparisons read most.
//   decided_input_lines("a\nb", {{"Period", "14", 2}})[0].line;  // 2
//   most_used_timeframe({{TimeframeArg::chart(), 2}, {TimeframeArg::of_minutes(60), 2}});  // 60 minutes
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "mql5/value/market_args.hpp"

namespace velmar::mql5 {

// An input whose default decided a branch, where the run met it: the byte offset of the place
// in the source that reads it.
struct DecidedInputPlace {
  std::string name;
  std::string value;  // the initialiser as written
  std::uint64_t offset = 0;
};

struct DecidedInputLine {
  std::string name;
  std::string value;
  std::uint64_t line = 1;  // 1 plus the line feeds before the place

  friend bool operator==(const DecidedInputLine&, const DecidedInputLine&) = default;
};

// Each place with its line; an offset past the end counts the line feeds of the whole text.
[[nodiscard]] std::vector<DecidedInputLine> decided_input_lines(std::string_view source,
                                                                const std::vector<DecidedInputPlace>& inputs);

// The chart timeframe, then numbers of minutes in ascending order, then names by their bytes.
struct TimeframeOrder {
  [[nodiscard]] bool operator()(const TimeframeArg& a, const TimeframeArg& b) const;
};
using TimeframeCounts = std::map<TimeframeArg, std::uint64_t, TimeframeOrder>;

// The timeframe with the largest count, the later in the map's order among equal counts; the
// chart timeframe for an empty map.
[[nodiscard]] TimeframeArg most_used_timeframe(const TimeframeCounts& counts);

}  // namespace velmar::mql5
