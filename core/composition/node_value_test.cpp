/*
 * Pins the limits and the order of the checks on a value, the refusal to convert it to another
 * shape, and what its signature carries.
 */
#include "composition/node_value.hpp"

#include <gtest/gtest.h>

namespace velmar::composition {
namespace {

// The timestamps lie 60,000 ms apart to match the market's 60 seconds. The second observation is
// unknown, and the series still passes check.
Series ratio_series() {
  MarketContext market{"BTCUSDT", "exchange", "USD", "UTC", "24x7", "continuous", 60};
  return Series{Unit::ratio(), Alignment(market, {0, 60'000}), Observations::from({1.0, std::nullopt}), 0};
}

TEST(NodeValue, WindowPeriodIsCheckedAfterItsSeries) {
  Series broken = ratio_series();
  broken.unit = Unit::price("EUR");
  struct Case {
    Windows windows;
    const char* code;
  };
  // Periods 1 and 100,000 are the inclusive ends of the range. The last case breaks two rules at
  // once, a EUR price on a USD market and period 0; its code "unit" shows that the series is
  // checked before the period.
  std::vector<Case> cases = {
      {{ratio_series(), 1}, "ok"},
      {{ratio_series(), 100'000}, "ok"},
      {{ratio_series(), 0}, "parameter"},
      {{ratio_series(), 100'001}, "parameter"},
      {{broken, 0}, "unit"},
  };
  for (const auto& c : cases) {
    auto r = NodeValue(c.windows).check();
    EXPECT_EQ(r ? "ok" : r.error().code, c.code) << c.windows.period;
  }
  EXPECT_EQ(NodeValue(Windows{ratio_series(), 0}).check().error().message,
            "Window period must be between 1 and 100,000.");
}

TEST(NodeValue, IntoSeriesAndCandlesRefuseOtherShapes) {
  EXPECT_EQ(NodeValue(ratio_series()).into_series().value(), ratio_series());
  auto windows = NodeValue(Windows{ratio_series(), 3}).into_series();
  EXPECT_EQ(windows.error(), CodedError::make("shape", "A numeric series is required."));
  auto candles = NodeValue(ratio_series()).into_candles();
  EXPECT_EQ(candles.error(), CodedError::make("shape", "Candles are required. Connect a Candles node."));
  EXPECT_FALSE(NodeValue(Candles{}).into_series());
}

TEST(NodeValue, SignatureOmitsThePeriod) {
  Series s = ratio_series();
  ValueSignature sig = NodeValue(Windows{s, 5}).signature();
  EXPECT_EQ(sig, (ValueSignature{Unit::ratio(), s.alignment, Shape::windows}));
  // Equal timestamps in a separate list would satisfy the comparison above; this also requires the
  // signature to share the series' list.
  EXPECT_TRUE(sig.alignment.same_buffer(s.alignment));
  EXPECT_EQ(NodeValue(s).signature().shape, Shape::series);
  EXPECT_EQ(NodeValue(Candles{}).signature().shape, Shape::candles);
}

}  // namespace
}  // namespace velmar::composition
