/*
 * Pins the sample data to literal numbers, so a change to the tables or to the way candles are
 * derived shows up here. Closes, times and market are checked first, then the candle columns, the
 * refusal of other names and how the two axes compare. Expected columns are written out, not
 * computed with the same formulas.
 */
#include "composition/sample.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmar::composition {
namespace {

// Checks for leading unknowns before reading the raw values, which carry no mark of their own for
// an unknown position. EXPECT is used because the fatal ASSERT form does not compile in a function
// that returns a value.
std::vector<double> known_values(const Observations& obs) {
  EXPECT_EQ(obs.leading_unknown(), 0u);
  return std::vector<double>(obs.values().begin(), obs.values().end());
}

TEST(SampleInstruments, ClosesTimestampsAndMarket) {
  struct Case {
    const char* instrument;
    std::vector<double> closes;
  };
  for (const Case& c : std::vector<Case>{{"SAMPLE:ALPHA", {10, 11, 13, 12, 15, 14, 16, 18, 17, 20}},
                                         {"SAMPLE:BETA", {25, 24, 22, 23, 20, 21, 19, 17, 18, 15}}}) {
    Series s = sample_price_series(c.instrument).value();
    EXPECT_EQ(known_values(s.values), c.closes) << c.instrument;
    EXPECT_EQ(s.unit, Unit::price("USD"));
    EXPECT_EQ(s.warmup, 0u);
    EXPECT_EQ(s.alignment.market(),
              (MarketContext{c.instrument, "SAMPLE", "USD", "UTC", "Synthetic daily", "sample", 86'400}));
    // Fatal, as the loop below indexes ten timestamps.
    ASSERT_EQ(s.alignment.size(), 10u);
    EXPECT_EQ(s.alignment.timestamps().front(), 1'577'836'800'000);  // 2020-01-01 00:00 UTC
    EXPECT_EQ(s.alignment.timestamps().back(), 1'578'614'400'000);   // 2020-01-10 00:00 UTC
    for (std::size_t i = 1; i < 10; ++i) {
      EXPECT_EQ(s.alignment.timestamps()[i] - s.alignment.timestamps()[i - 1], 86'400'000);
    }
    EXPECT_TRUE(s.check());
  }
}

TEST(SampleInstruments, CandlesDerivedFromCloses) {
  struct Case {
    const char* instrument;
    std::vector<double> open, high, low, close;
  };
  // In the fourth ALPHA candle the open is the previous close 13 and the close is 12, so the high
  // is 13 + 1 = 14 and the low 12 - 1 = 11.
  std::vector<Case> cases = {
      {"SAMPLE:ALPHA",
       {10, 10, 11, 13, 12, 15, 14, 16, 18, 17},
       {11, 12, 14, 14, 16, 16, 17, 19, 19, 21},
       {9, 9, 10, 11, 11, 13, 13, 15, 16, 16},
       {10, 11, 13, 12, 15, 14, 16, 18, 17, 20}},
      {"SAMPLE:BETA",
       {25, 25, 24, 22, 23, 20, 21, 19, 17, 18},
       {26, 26, 25, 24, 24, 22, 22, 20, 19, 19},
       {24, 23, 21, 21, 19, 19, 18, 16, 16, 14},
       {25, 24, 22, 23, 20, 21, 19, 17, 18, 15}},
  };
  for (const Case& c : cases) {
    Candles candles = sample_candles(c.instrument).value();
    EXPECT_EQ(known_values(candles.open), c.open) << c.instrument;
    EXPECT_EQ(known_values(candles.high), c.high) << c.instrument;
    EXPECT_EQ(known_values(candles.low), c.low) << c.instrument;
    EXPECT_EQ(known_values(candles.close), c.close) << c.instrument;
    EXPECT_EQ(known_values(candles.volume), (std::vector<double>{100, 110, 120, 130, 140, 150, 160, 170, 180, 190}));
    EXPECT_EQ(candles.unit, Unit::price("USD"));
    EXPECT_EQ(candles.warmup, 0u);
    EXPECT_EQ(candles.alignment, sample_price_series(c.instrument).value().alignment);
    EXPECT_TRUE(candles.check());
  }
}

// Lower case and a trailing space are refused, so names are neither folded nor trimmed. Candles
// must give the same error as the price series they start from.
TEST(SampleInstruments, OnlyTheExactNamesExist) {
  const auto unavailable = CodedError::make(
      "unavailable_dataset", "Select an available versioned sample instrument. No live provider is configured.");
  for (const char* name : {"sample:alpha", "SAMPLE:ALPHA ", "", "SAMPLE:GAMMA"}) {
    EXPECT_EQ(sample_price_series(name).error(), unavailable) << name;
    EXPECT_EQ(sample_candles(name).error(), unavailable) << name;
  }
}

TEST(SampleInstruments, AlignmentsDifferOnlyInSymbol) {
  Alignment alpha = sample_price_series("SAMPLE:ALPHA").value().alignment;
  Alignment beta = sample_price_series("SAMPLE:BETA").value().alignment;
  EXPECT_FALSE(alpha == beta);
  // With only the symbol changed on a copy, equality shows that the other market fields agree.
  MarketContext renamed = beta.market();
  renamed.symbol = "SAMPLE:ALPHA";
  EXPECT_EQ(renamed, alpha.market());
  EXPECT_TRUE(std::ranges::equal(alpha.timestamps(), beta.timestamps()));
}

}  // namespace
}  // namespace velmar::composition
