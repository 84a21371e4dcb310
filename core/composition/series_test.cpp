/*
 * These tests pin which error code and message a series check gives, when two alignments count as
 * equal, and the exact JSON text of units, shapes and markets. Small builders supply a valid USD
 * market and a series around it, so a case spells out just the parts it changes. Invalid series
 * can be built freely; the failure appears when check() runs.
 */
#include "composition/series.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace velmar::composition {
namespace {

MarketContext usd_market() { return {"BTCUSDT", "exchange", "USD", "UTC", "24x7", "continuous", 60}; }

// The default market is in USD, so a price unit in another currency fails the unit check unless
// the case passes its own market.
Series series_of(Unit unit, std::vector<std::int64_t> times, Observations values, MarketContext market = usd_market()) {
  return Series{std::move(unit), Alignment(std::move(market), std::move(times)), std::move(values), 0};
}

// Yields 0 to n - 1, which is strictly increasing, so a long series built from it can fail on size
// but not on its timestamps.
std::vector<std::int64_t> ascending(std::size_t n) {
  std::vector<std::int64_t> times(n);
  std::iota(times.begin(), times.end(), 0);
  return times;
}

// Success becomes "ok", so passing and failing cases fit in one table and compare as plain
// strings.
std::string code_of(const Series& s) {
  auto r = s.check();
  return r ? "ok" : r.error().code;
}

TEST(SeriesCheck, ReportsFirstFailureInOrder) {
  double inf = std::numeric_limits<double>::infinity();
  MarketContext blank_session = usd_market();
  blank_session.session = " ";
  MarketContext no_interval = usd_market();
  no_interval.interval_seconds = 0;
  MarketContext nbsp_venue = usd_market();
  // These bytes are a UTF-8 no-break space and a tab, so a blank test that knows only ASCII spaces
  // would let this venue through.
  nbsp_venue.venue = "\xC2\xA0\t";
  struct Case {
    const char* name;
    Series series;
    const char* code;
  };
  // Some rows carry two faults to fix the order of the checks. For example, 100,001 equal
  // timestamps break both size and ordering but must report size_limit, and an infinite EUR price
  // must report unit before non_finite.
  std::vector<Case> cases = {
      {"100,000 values", series_of(Unit::ratio(), ascending(100'000), Observations::unknown(100'000)), "ok"},
      {"size before timestamps",
       series_of(Unit::ratio(), std::vector<std::int64_t>(100'001, 5), Observations::unknown(100'001)), "size_limit"},
      {"equal neighbours", series_of(Unit::ratio(), {1, 2, 2}, Observations({1, 2, 3})), "time_alignment"},
      {"more timestamps than values", series_of(Unit::ratio(), {1, 2, 3}, Observations({1, 2})), "time_alignment"},
      {"timestamps before market", series_of(Unit::ratio(), {2, 1}, Observations({1, 2}), no_interval),
       "time_alignment"},
      {"blank session", series_of(Unit::ratio(), {1}, Observations({1}), blank_session), "market_context"},
      {"unicode blank venue", series_of(Unit::ratio(), {1}, Observations({1}), nbsp_venue), "market_context"},
      {"zero interval", series_of(Unit::ratio(), {1}, Observations({1}), no_interval), "market_context"},
      {"empty still needs market", series_of(Unit::ratio(), {}, Observations(), no_interval), "market_context"},
      {"empty passes", series_of(Unit::ratio(), {}, Observations()), "ok"},
      {"other currency", series_of(Unit::price("EUR"), {1}, Observations({1})), "unit"},
      {"currency before finiteness", series_of(Unit::price("EUR"), {1}, Observations({inf})), "unit"},
      {"ratio on usd market", series_of(Unit::ratio(), {1}, Observations({0.5})), "ok"},
      {"infinity", series_of(Unit::price("USD"), {1, 2}, Observations({1, inf})), "non_finite"},
      {"nan before signal", series_of(Unit::signal(), {1}, Observations({std::nan("")})), "non_finite"},
      {"signal 1 0 unknown", series_of(Unit::signal(), {1, 2, 3, 4}, Observations::from({1, 0, std::nullopt, -0.0})),
       "ok"},
      {"signal 0.5", series_of(Unit::signal(), {1}, Observations({0.5})), "signal"},
  };
  // The loop shares one expectation, so the row's name is streamed to show which case failed.
  for (const auto& c : cases) EXPECT_EQ(code_of(c.series), c.code) << c.name;
}

TEST(SeriesCheck, Messages) {
  EXPECT_EQ(series_of(Unit::ratio(), {1, 1}, Observations::unknown(2)).check().error().message,
            "Series timestamps must be strictly increasing and match the number of values.");
  // The value 2 is finite, so it gets past the finiteness check and reaches the signal rule.
  EXPECT_EQ(series_of(Unit::signal(), {1}, Observations({2})).check().error().message,
            "A condition series only contains true (1), false (0) or unknown observations.");
  EXPECT_EQ(series_of(Unit::ratio(), ascending(100'001), Observations::unknown(100'001)).check().error().message,
            "A series is limited to 100,000 observations.");
}

TEST(Alignment, IdentityComparesEveryTextAndTimestamp) {
  Alignment base(usd_market(), {1, 2, 3});
  Alignment shared = base;
  EXPECT_TRUE(shared.same_buffer(base));
  EXPECT_EQ(shared, base);
  // Built separately from equal content, so equality has to compare content and cannot rest on a
  // shared buffer as it could for the copy above.
  EXPECT_EQ(Alignment(usd_market(), {1, 2, 3}), base);
  MarketContext lower = usd_market();
  lower.symbol = "btcusdt";
  EXPECT_NE(Alignment(lower, {1, 2, 3}), base);
  EXPECT_NE(Alignment(usd_market(), {1, 2, 4}), base);
  EXPECT_NE(Alignment(usd_market(), {1, 2}), base);
}

TEST(ValueJson, UnitAndMarketKeysInByteOrder) {
  EXPECT_EQ(Unit::price("USD").to_value().dump(), R"({"currency":"USD","kind":"price"})");
  EXPECT_EQ(Unit::measure("rate").to_value().dump(), R"({"kind":"measure","name":"rate"})");
  EXPECT_EQ(Unit::signal().to_value().dump(), R"({"kind":"signal"})");
  EXPECT_EQ(shape_to_value(Shape::windows).dump(), R"("windows")");
  // The market's adjacent raw strings join into one line of JSON. Keys follow byte order, so
  // "calendar" precedes "currency" whatever order the fields are declared in.
  EXPECT_EQ(usd_market().to_value().dump(),
            R"({"calendar":"24x7","currency":"USD","intervalSeconds":60,"session":"continuous",)"
            R"("symbol":"BTCUSDT","timezone":"UTC","venue":"exchange"})");
}

}  // namespace
}  // namespace velmar::composition
