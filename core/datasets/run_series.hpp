#pragma once
// A dataset as the values runs compute on: its close series and candles on the dataset's market and
// time axis, and the closes answer of the page.
//   composition::Series closes = dataset_close_series(dataset);
//   composition::Candles candles = dataset_candle_series(dataset);   // shares the same time axis type
//   support::Json answer = dataset_closes_value(dataset);            // {"closes","datasetId","timestamps"}
#include "composition/alignment.hpp"
#include "composition/candles.hpp"
#include "composition/series.hpp"
#include "datasets/dataset.hpp"
#include "support/json.hpp"

namespace velmar::datasets {

// The dataset's market: symbol, venue, quote currency, "UTC", "declared_spot_24x7", "imported_test"
// and the interval.
[[nodiscard]] composition::MarketContext dataset_market(const Dataset& dataset);
// The market with the candles' open times.
[[nodiscard]] composition::Alignment dataset_alignment(const Dataset& dataset);

// The closes as known values in the quote currency, warmup 0.
[[nodiscard]] composition::Series dataset_close_series(const Dataset& dataset);
// Open, high, low, close and volume as known values in the quote currency, warmup 0.
[[nodiscard]] composition::Candles dataset_candle_series(const Dataset& dataset);

// {"closes": [...], "datasetId": id, "timestamps": [...]}.
[[nodiscard]] support::Json dataset_closes_value(const Dataset& dataset);

}  // namespace velmar::datasets
