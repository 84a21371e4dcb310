/*
 * Exercises the placement of dated figures on candles, the checks on points, and the catalogue
 * with its parameter and definition. Times are built from one fixed Monday, so each expected value
 * can be worked out from a point's date, its source's delay and the candle's close. Most placement
 * tests go through a helper that makes evenly spaced candles and skips the point checks; one test
 * runs the full path of check, placement and warmup count.
 */
#include "composition/world_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "composition/registry.hpp"

namespace velmar::composition {
namespace {

constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kMonday = 1'704'067'200'000;  // 2024-01-01 00:00 UTC
constexpr std::int64_t kTuesday = kMonday + kDay;
constexpr std::int64_t kWednesday = kMonday + 2 * kDay;
// Used as known_until where the collection limit should play no part, since no close can exceed
// it.
constexpr std::int64_t kFarFuture = std::numeric_limits<std::int64_t>::max();

// Dereferences the lookup directly, so the id must be in the catalogue.
const WorldSeriesEntry& entry(std::string_view id) { return *world_series_entry(id); }
const WorldSeriesEntry& treasury() { return entry("treasury.par.10y"); }

// Candles opening at `first` + i * interval; the result as optional values.
std::vector<std::optional<double>> placed(const WorldSeriesEntry& e, const WorldSeriesInput& input, std::int64_t first,
                                          std::int64_t interval, std::size_t count) {
  // The same interval sets both the spacing and the length of the candles, so each one closes
  // where the next opens.
  std::vector<std::int64_t> opens;
  for (std::size_t i = 0; i < count; ++i) opens.push_back(first + static_cast<std::int64_t>(i) * interval);
  Observations obs = place_world_values(opens, interval, input, e);
  std::vector<std::optional<double>> out;
  for (std::size_t i = 0; i < obs.size(); ++i) out.push_back(obs.at(i));
  return out;
}

using Values = std::vector<std::optional<double>>;
constexpr auto none = std::nullopt;

TEST(WorldPlacement, TreasuryOnDailyCandles) {
  // Monday's value is usable from Tuesday 12:00 and Tuesday's from Wednesday 12:00. The closes at
  // Tuesday, Wednesday, Thursday and Friday 00:00 therefore see nothing, 4.0, 4.5 and 4.5 again,
  // the last one held.
  WorldSeriesInput input{{{kMonday, 4.0}, {kTuesday, 4.5}}, kFarFuture};
  // Candles open Monday .. Thursday and close Tuesday .. Friday 00:00.
  EXPECT_EQ(placed(treasury(), input, kMonday, kDay, 4), (Values{none, 4.0, 4.5, 4.5}));
}

TEST(WorldPlacement, TreasuryOnHourlyCandlesFromTuesdayNoon) {
  // The middle candle closes exactly at the first usable moment, which shows that the comparison
  // includes equality.
  WorldSeriesInput input{{{kMonday, 4.0}}, kFarFuture};
  // Candles open Tuesday 10:00, 11:00, 12:00: they close 11:00, 12:00, 13:00.
  EXPECT_EQ(placed(treasury(), input, kTuesday + 10 * kHour, kHour, 3), (Values{none, 4.0, 4.0}));
}

TEST(WorldPlacement, EachSourceHasItsDelay) {
  struct Case {
    const char* id;
    std::int64_t first_use;
  };
  // One entry per rule, each with a point dated Monday: 36, 24 and 48 hours later are Tuesday
  // noon, Tuesday midnight and Wednesday midnight.
  for (const Case& c : {Case{"treasury.par.3m", kTuesday + 12 * kHour}, Case{"ecb.EXR.D.USD.EUR.SP00.A", kTuesday},
                        Case{"eia.EMD_EPD2D_PTE_NUS_DPG", kWednesday}}) {
    WorldSeriesInput input{{{kMonday, 1.25}}, kFarFuture};
    // Hourly candles closing one hour before and exactly at the first use.
    EXPECT_EQ(placed(entry(c.id), input, c.first_use - 2 * kHour, kHour, 2), (Values{none, 1.25})) << c.id;
  }
  // Written as plain milliseconds, so a wrong hour or day constant in the implementation cannot
  // cancel out: 36 * 3,600,000 is 129,600,000.
  EXPECT_EQ(publication_delay_ms(PublicationRule::treasury), 129'600'000);
  EXPECT_EQ(publication_delay_ms(PublicationRule::ecb), 86'400'000);
  EXPECT_EQ(publication_delay_ms(PublicationRule::eia), 172'800'000);
}

TEST(WorldPlacement, KnownUntilIsInclusive) {
  const WorldSeriesEntry& ecb = entry("ecb.EXR.D.GBP.EUR.SP00.A");
  // The point is usable from Tuesday 00:00, before all three closes below, so the collection limit
  // K = Wednesday alone decides the outcome.
  WorldSeriesInput input{{{kMonday, 0.86}}, kWednesday};
  // Three candles of one day whose opens are a millisecond apart: they close at K - 1, K and K + 1.
  std::vector<std::int64_t> opens = {kTuesday - 1, kTuesday, kTuesday + 1};
  // Called directly because these opens are not one interval apart, as the helper would make them.
  Observations obs = place_world_values(opens, kDay, input, ecb);
  EXPECT_EQ(obs, Observations::from({0.86, 0.86, std::nullopt}));
  // Every later candle stays unknown, even past a newer point.
  input.points.push_back({kTuesday, 0.87});
  // The closes are Tuesday to Friday 00:00. Tuesday's point becomes usable exactly at the
  // Wednesday close, which is also the limit, so it appears once and the last two candles stay
  // unknown.
  EXPECT_EQ(placed(ecb, input, kMonday, kDay, 4), (Values{0.86, 0.87, none, none}));
}

TEST(WorldPlacement, OnCandlesChecksThenCountsTheWarmup) {
  Alignment hourly(MarketContext{"BTCUSDT", "exchange", "USD", "UTC", "24x7", "continuous", 3'600},
                   {kTuesday + 10 * kHour, kTuesday + 11 * kHour, kTuesday + 12 * kHour});
  // The closes are 11:00, 12:00 and 13:00 and the value starts at 12:00, so one leading candle is
  // unknown and the warmup is 1.
  auto placed_values = world_series_on_candles(treasury(), {{{kMonday, 4.0}}, kFarFuture}, hourly).value();
  EXPECT_EQ(placed_values, (PlacedWorldValues{Observations::from({std::nullopt, 4.0, 4.0}), 1}));
  // No points is valid input: every candle is unknown and the warmup covers all three.
  auto empty = world_series_on_candles(treasury(), {{}, kFarFuture}, hourly).value();
  EXPECT_EQ(empty, (PlacedWorldValues{Observations::unknown(3), 3}));
  // A point dated 01:00 is refused by the check before anything is placed.
  auto bad = world_series_on_candles(treasury(), {{{kMonday + kHour, 4.0}}, kFarFuture}, hourly);
  EXPECT_EQ(bad.error().code, "world_data");
}

TEST(WorldPoints, MidnightFiniteThenOrder) {
  const std::string midnight =
      "US Treasury yield, 10 years has an observation that is not a finite value dated at midnight UTC.";
  const std::string order = "US Treasury yield, 10 years has observations out of order.";
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<WorldPoint> points;
    std::string message;  // empty: accepted
  };
  // The last case has an order fault at its second point and a NaN at its third; expecting the
  // midnight message pins down that dates and values are checked over the whole series first.
  std::vector<Case> cases = {
      {"empty", {}, ""},
      {"rising midnights, negative times included", {{-2 * kDay, 1}, {-kDay, 2}, {0, 3}, {kMonday, 4}}, ""},
      {"01:00", {{kMonday, 1}, {kTuesday + kHour, 2}}, midnight},
      {"a millisecond before midnight", {{-1, 1}}, midnight},
      {"nan", {{kMonday, nan}}, midnight},
      {"infinity", {{kMonday, inf}}, midnight},
      {"same date twice", {{kMonday, 1}, {kMonday, 2}}, order},
      {"falling", {{kTuesday, 1}, {kMonday, 2}}, order},
      {"midnight before order", {{kTuesday, 1}, {kMonday, 2}, {kWednesday, nan}}, midnight},
  };
  for (const Case& c : cases) {
    // The known_until of 0 has no effect here, as the check reads the points alone.
    auto result = check_world_points(treasury(), {c.points, 0});
    if (c.message.empty()) {
      EXPECT_TRUE(result) << c.name;
    } else {
      EXPECT_EQ(result.error(), CodedError::make("world_data", c.message)) << c.name;
    }
  }
}

TEST(WorldCatalogue, EntriesAndExactLookup) {
  ASSERT_EQ(world_series_catalogue().size(), 17u);
  EXPECT_EQ(world_series_catalogue().front().id, "treasury.par.10y");
  EXPECT_EQ(world_series_catalogue().back().id, "eia.EMD_EPD2D_PTE_NUS_DPG");
  const WorldSeriesEntry& yen = entry("ecb.EXR.D.JPY.EUR.SP00.A");
  EXPECT_EQ(yen.title, "Euro reference rate in Japanese yen");
  EXPECT_EQ(yen.rule, PublicationRule::ecb);
  EXPECT_EQ(entry("eia.EMM_EPMP_PTE_NUS_DPG").unit, "US dollars per gallon");
  // Differs from a real id in one capital letter, so this fails if matching ever ignores case.
  EXPECT_EQ(world_series_entry("treasury.par.10Y"), nullptr);
  EXPECT_EQ(world_series_entry(""), nullptr);
  std::vector<ChoiceOption> choices = world_series_choices();
  ASSERT_EQ(choices.size(), 17u);
  // The four Treasury rows come first, so index 4 is the first euro rate.
  EXPECT_EQ(choices[4], (ChoiceOption{"ecb.EXR.D.USD.EUR.SP00.A", "Euro reference rate in US dollars"}));
}

TEST(WorldCatalogue, SeriesParam) {
  EXPECT_EQ(world_series_param({{"series", "ecb.EXR.D.JPY.EUR.SP00.A"}}), Unit::measure("Yen per euro"));
  // Compares addresses: both lookups must return the same catalogue entry, not an equal copy.
  EXPECT_EQ(world_series_param_at_run({{"series", "eia.EMM_EPMR_PTE_NUS_DPG"}}).value(),
            world_series_entry("eia.EMM_EPMR_PTE_NUS_DPG"));
  const auto choose = CodedError::make("parameter", "Choose a World data series.");
  // No parameter at all, an id in the wrong case, a number instead of a string, and a valid id
  // under another key must all give one and the same error.
  for (const ParamValues& params : std::vector<ParamValues>{
           {}, {{"series", "treasury.par.10Y"}}, {{"series", 10}}, {{"other", "treasury.par.10y"}}}) {
    EXPECT_EQ(world_series_param(params).error(), choose);
    EXPECT_EQ(world_series_param_at_run(params).error(), choose);
  }
}

TEST(WorldCatalogue, Definition) {
  std::vector<Definition> list = world_series_definition();
  ASSERT_EQ(list.size(), 1u);
  const Definition& d = list[0];
  EXPECT_EQ(d.kind, "official.world_series@1");
  EXPECT_EQ(d.label, "World data series");
  EXPECT_EQ(d.category, "data");
  EXPECT_EQ(d.inputs,
            (std::vector<PortContract>{{"series", Shape::series, UnitRule::variable("U"), "A", true, true, true}}));
  EXPECT_EQ(d.output, (PortContract{"value", Shape::series, UnitRule::variable("W"), "A", true, true, false}));
  EXPECT_EQ(d.params,
            (std::vector<ParamSpec>{{"series", "Series", ChoiceParam{"treasury.par.10y", world_series_choices()}}}));
  EXPECT_FALSE(d.preview);
  EXPECT_FALSE(d.group);
  EXPECT_EQ(d.summary, d.docs.formula);
  EXPECT_EQ(d.docs.warmup, "Candles before the first published value have none.");
  EXPECT_EQ(d.docs.missing, "Candles after the last time the source was collected on this PC have no value.");
  // The definition must also be accepted by the registry's index, on its own.
  EXPECT_TRUE(index_definitions(list));
}

}  // namespace
}  // namespace velmar::composition
