/*
 * Imports small hourly CSV fixtures and compares the series, candles and closes answer made from
 * them with values written out by hand. The whole path from CSV text to the run's values is
 * covered, not just the reshaping.
 */
#include "datasets/run_series.hpp"

#include <gtest/gtest.h>

#include "datasets/csv_import.hpp"
#include "datasets/test_fixtures.hpp"

namespace velmar::datasets {
namespace {

// The first candle opens at 7'200'000 ms, two hours after the epoch, so that a time axis wrongly
// starting at zero would show.
Dataset imported(int rows) {
  auto d = import_csv(testing::hourly_csv(rows, 7'200'000), "btc.csv", testing::hourly_spec());
  EXPECT_TRUE(d.has_value());
  return *d;
}

TEST(RunSeries, CloseSeriesAndCandlesShareTheDatasetMarketAndAxis) {
  const Dataset d = imported(3);
  const composition::MarketContext market{
      "BTCUSDT", "Example Exchange", "USDT", "UTC", "declared_spot_24x7", "imported_test", 3600};
  // Three hourly candles step by 3'600'000 ms from the first.
  const composition::Alignment axis(market, {7'200'000, 10'800'000, 14'400'000});

  composition::Series closes = dataset_close_series(d);
  EXPECT_EQ(closes, (composition::Series{composition::Unit::price("USDT"), axis,
                                         composition::Observations({100, 101, 102}), 0}));
  // Equality alone does not show that the parts fit together, so the series' own check runs too.
  EXPECT_TRUE(closes.check().has_value());

  composition::Candles candles = dataset_candle_series(d);
  EXPECT_EQ(candles,
            (composition::Candles{composition::Unit::price("USDT"), axis, composition::Observations({100, 101, 102}),
                                  composition::Observations({100.5, 101.5, 102.5}),
                                  composition::Observations({99, 99, 99}), composition::Observations({100, 101, 102}),
                                  composition::Observations({1.25, 1.25, 1.25}), 0}));
  EXPECT_TRUE(candles.check().has_value());
}

TEST(RunSeries, ClosesAnswerOfOneCandle) {
  const Dataset d = imported(1);
  // The close is a double and keeps its .0, while the time is an integer and has none.
  EXPECT_EQ(support::json_to_vec(dataset_closes_value(d)).value(),
            "{\"closes\":[100.0],\"datasetId\":\"" + d.manifest.id + "\",\"timestamps\":[7200000]}");
}

}  // namespace
}  // namespace velmar::datasets
