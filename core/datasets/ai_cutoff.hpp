#pragma once
// The AI data cutoff of a dataset: a UTC midnight, and the dataset cut to the candles closed by then.
//   VELMAR_TRY(std::int64_t cutoff, parse_cutoff_date(" 2024-03-01 "));   // 1709251200000
//   VELMAR_TRY(Dataset seen, dataset_before_cutoff(dataset, cutoff));
#include <cstdint>
#include <string_view>

#include "datasets/dataset.hpp"
#include "datasets/result.hpp"

namespace velmar::datasets {

// A calendar date YYYY-MM-DD (white space around it allowed) as Unix milliseconds of its midnight.
[[nodiscard]] Result<std::int64_t> parse_cutoff_date(std::string_view text);

// The candles whose close (open time + interval) is at or before `cutoff_millis`, under the whole
// stored dataset's manifest.
[[nodiscard]] Result<Dataset> dataset_before_cutoff(const Dataset& dataset, std::int64_t cutoff_millis);

}  // namespace velmar::datasets
