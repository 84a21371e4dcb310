/*
 * Turns byte offsets into line numbers, and picks the timeframe with the highest count, with a
 * fixed order of timeframes to settle ties.
 */
#include "mql5/graph/driver_operations.hpp"

#include <algorithm>

namespace velmar::mql5 {

std::vector<DecidedInputLine> decided_input_lines(std::string_view source,
                                                  const std::vector<DecidedInputPlace>& inputs) {
  std::vector<DecidedInputLine> lines;
  lines.reserve(inputs.size());
  for (const DecidedInputPlace& input : inputs) {
    // The prefix stops before the offset, so a line feed at the offset still belongs to the line
    // it ends.
    const std::string_view before = source.substr(0, std::min<std::uint64_t>(input.offset, source.size()));
    const auto feeds = static_cast<std::uint64_t>(std::ranges::count(before, '\n'));
    lines.push_back(DecidedInputLine{input.name, input.value, 1 + feeds});
  }
  return lines;
}

bool TimeframeOrder::operator()(const TimeframeArg& a, const TimeframeArg& b) const {
  // Kinds compare by enumerator value, so reordering Kind changes this order and the winner of a
  // tie.
  if (a.kind() != b.kind()) return a.kind() < b.kind();
  if (a.minutes() != b.minutes()) return a.minutes() < b.minutes();
  return a.name() < b.name();
}

TimeframeArg most_used_timeframe(const TimeframeCounts& counts) {
  TimeframeArg best = TimeframeArg::chart();
  std::uint64_t best_count = 0;
  bool any = false;
  for (const auto& [timeframe, count] : counts) {
    if (!any || count >= best_count) {
      best = timeframe;
      best_count = count;
      any = true;
    }
  }
  return best;
}

}  // namespace velmar::mql5
