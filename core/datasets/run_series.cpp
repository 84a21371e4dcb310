/*
 * Reshapes a dataset's list of candles into the column form that runs compute on. Times and prices
 * are copied out in candle order, so index i means the same candle in each column and on the time
 * axis. The close series and the candle series build their axis through the same function, which
 * makes the two axes equal though each owns its copy.
 */
#include "datasets/run_series.hpp"

#include <vector>

namespace velmar::datasets {

namespace {

composition::Unit price_unit(const Dataset& dataset) {
  return composition::Unit::price(dataset.manifest.spec.quote_currency);
}

// The member pointer picks the field, so one loop serves all five columns. A dataset without
// candles gives an empty column.
composition::Observations column(const Dataset& dataset, double Candle::*member) {
  std::vector<double> values;
  values.reserve(dataset.candles.size());
  for (const Candle& candle : dataset.candles) values.push_back(candle.*member);
  return composition::Observations(std::move(values));
}

}  // namespace

// The values are matched to the fields by position, and most are strings, so two swapped by
// mistake would still compile.
composition::MarketContext dataset_market(const Dataset& dataset) {
  const ImportSpec& spec = dataset.manifest.spec;
  return {spec.symbol,          spec.venue,      spec.quote_currency,  "UTC",
          "declared_spot_24x7", "imported_test", spec.interval_seconds};
}

composition::Alignment dataset_alignment(const Dataset& dataset) {
  std::vector<std::int64_t> times;
  times.reserve(dataset.candles.size());
  for (const Candle& candle : dataset.candles) times.push_back(candle.open_time);
  return composition::Alignment(dataset_market(dataset), std::move(times));
}

composition::Series dataset_close_series(const Dataset& dataset) {
  return composition::Series{price_unit(dataset), dataset_alignment(dataset), column(dataset, &Candle::close), 0};
}

// The five columns have one type and go in by position: open, high, low, close, volume.
composition::Candles dataset_candle_series(const Dataset& dataset) {
  return composition::Candles{price_unit(dataset),
                              dataset_alignment(dataset),
                              column(dataset, &Candle::open),
                              column(dataset, &Candle::high),
                              column(dataset, &Candle::low),
                              column(dataset, &Candle::close),
                              column(dataset, &Candle::volume),
                              0};
}

// Both arrays grow in the same loop, so closes[i] belongs to timestamps[i].
support::Json dataset_closes_value(const Dataset& dataset) {
  support::Json closes = support::Json::array();
  support::Json timestamps = support::Json::array();
  for (const Candle& candle : dataset.candles) {
    closes.push_back(candle.close);
    timestamps.push_back(candle.open_time);
  }
  return {{"closes", std::move(closes)}, {"datasetId", dataset.manifest.id}, {"timestamps", std::move(timestamps)}};
}

}  // namespace velmar::datasets
