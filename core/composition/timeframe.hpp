#pragma once
// Timeframes (candle lengths in whole seconds): their texts, the grouping of a time axis into
// a higher timeframe, and the check that brings a series back to the run's axis.
//   parse_timeframe("4h");            // 14400
//   timeframe_label(7200);            // "2h"
//   VELMAR_TRY(ResamplePlan plan, plan_resample(hourly, 86'400));
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composition/alignment.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// The seven named timeframes "1m" .. "1d"; every other text gives none.
[[nodiscard]] std::optional<std::uint32_t> parse_timeframe(std::string_view text);
// The named text, else the largest of d, h, m or s that divides the seconds ("2d", "45m", "90s").
[[nodiscard]] std::string timeframe_label(std::uint32_t seconds);

// The complete groups of an axis in a higher timeframe.
struct ResamplePlan {
  Alignment alignment;
  // For each output candle, the index of its last input candle.
  std::vector<std::size_t> source_indexes;
};

[[nodiscard]] Result<ResamplePlan> plan_resample(const Alignment& input, std::uint32_t target_seconds);

// The run alignment when `series` may be brought down onto it.
[[nodiscard]] Result<Alignment> check_back_to_run(const Alignment& series, const std::optional<Alignment>& run);

}  // namespace velmar::composition
