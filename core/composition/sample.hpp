#pragma once
// The two built-in synthetic instruments: ten daily candles each, one drifting up, one down.
//   VELMAR_TRY(Series closes, sample_price_series("SAMPLE:ALPHA"));   // 10, 11, 13, ... 20 USD
//   VELMAR_TRY(Candles candles, sample_candles("SAMPLE:BETA"));
#include <string_view>

#include "composition/candles.hpp"
#include "composition/result.hpp"
#include "composition/series.hpp"

namespace velmar::composition {

// The closes of "SAMPLE:ALPHA" or "SAMPLE:BETA" (exact text); any other fails with "unavailable_dataset".
[[nodiscard]] Result<Series> sample_price_series(std::string_view instrument);
// Candles derived from the closes: open = previous close, high and low one beyond, rising volume.
[[nodiscard]] Result<Candles> sample_candles(std::string_view instrument);

}  // namespace velmar::composition
