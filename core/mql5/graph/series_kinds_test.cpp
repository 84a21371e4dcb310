/*
 * Checks how series_of_kind turns one symbolic series into nodes of a GraphBuilder, or refuses it
 * with a titled finding. Each test starts from an empty builder, asks for series through built()
 * or directly, and compares the labels, notes, node kinds, parameters and wires that come out.
 * Node ids such as mql-1 follow creation order within a builder, so the order of calls inside a
 * test matters, and later requests may reuse nodes that earlier ones placed.
 */
#include "mql5/graph/series_kinds.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "mql5/graph/testing/graph_fixture.hpp"

namespace velmar::mql5 {
namespace {

using support::Json;
using testing::builder_on;
using testing::kinds_of;
using testing::node_of;
using testing::series_in;
using testing::wires_of;
using S = SymbolicSeries;
using V = SymbolicValue;

constexpr const char* kFormingCandleNote =
    "The code reads the candle that is still forming. VELMAR decides on closed candles, so it uses the last closed "
    "one.";
constexpr const char* kBrokerClockNote =
    "MetaTrader's clock is the broker's server time, often UTC+2 or UTC+3. VELMAR's candles are in UTC, so set the "
    "UTC offset on the Candle time node to your broker's.";
constexpr const char* kSessionNote =
    "VELMAR's session range is complete from the close of the candle that ends the session. A copy by time in "
    "MetaTrader also includes the candle that opens at the end time.";

const TimeframeArg chart = TimeframeArg::chart();
const TimeframeArg h4 = TimeframeArg::of_minutes(240);

// Gives the part of a series that should build. EXPECT is used because ASSERT needs a function
// returning void; on a refusal the test fails with its title and detail, then goes on with an
// empty part.
TranslatedPart built(GraphBuilder& builder, const S& series) {
  SeriesOutcome part = series_of_kind(builder, series);
  EXPECT_TRUE(part.has_value()) << (part ? "" : part.error().title + " / " + part.error().detail);
  return part.value_or(TranslatedPart{});
}

S close_series(std::int64_t shift, TimeframeArg timeframe = chart, PriceField field = PriceField::close) {
  return S::Price{std::move(timeframe), SymbolArg::chart(), shift, field};
}

// Start and end are seconds counted from midnight, so 9 * 3600 is 09:00. They may be negative or
// pass 86400 when the window crosses midnight.
S session(std::int64_t start, std::int64_t end, bool highest = true, PriceField field = PriceField::high,
          bool utc = false) {
  return S::SessionExtreme{chart, SymbolArg::chart(), start, end, 1, highest, utc, field};
}

// Shift 1, the last closed candle, is the base: shift n becomes n - 1 candles earlier, so shift 2
// needs a period of 1 and shift 1 needs no extra node.
TEST(SeriesKindsTest, ThePriceOfTheLastClosedCandleIsTheNodeItself) {
  GraphBuilder builder = builder_on();
  const TranslatedPart last = built(builder, close_series(1));
  EXPECT_EQ(last.label, "close");
  EXPECT_TRUE(last.notes.empty());
  EXPECT_EQ(kinds_of(builder), std::vector<std::string>{"official.price_series@1"});

  // Shift 0 lands on the same node as shift 1; the note and the different flag mark the change of
  // meaning.
  const TranslatedPart forming = built(builder, close_series(0));
  EXPECT_EQ(forming.node, last.node);
  EXPECT_EQ(forming.notes, std::vector<std::string>{kFormingCandleNote});
  EXPECT_TRUE(forming.different);

  const TranslatedPart earlier = built(builder, close_series(2));
  EXPECT_EQ(earlier.label, "close, 1 candle earlier");
  EXPECT_EQ(node_of(builder, earlier.node).params, Json({{"period", 1.0}}));

  // The bid has its own note in place of the one for the forming candle, though its shift is 0
  // too.
  const TranslatedPart bid = built(builder, close_series(0, chart, PriceField::bid));
  EXPECT_EQ(bid.label, "price");
  EXPECT_EQ(bid.notes,
            std::vector<std::string>{"The code reads the live bid or ask. VELMAR uses the close of the candle."});

  // Equal requests give equal parts on the same nodes.
  const std::size_t nodes = builder.nodes().size();
  EXPECT_EQ(built(builder, close_series(2)).node, earlier.node);
  EXPECT_EQ(builder.nodes().size(), nodes);
}

TEST(SeriesKindsTest, ASeriesOfASecondTimeframeIsShiftedThereAndReadBackOnTheRunsCandles) {
  GraphBuilder builder = builder_on();
  // Shift 3 is 2 candles earlier, counted in H4 candles because the shift node sits between the
  // two conversions. Placed after the way back, it would count the run's candles instead.
  const TranslatedPart part = built(builder, close_series(3, h4));
  EXPECT_EQ(part.label, "close, 2 candles earlier on H4");
  EXPECT_EQ(kinds_of(builder), (std::vector<std::string>{"official.price_series@1", "official.to_timeframe@1",
                                                         "official.shift@1", "official.back_to_run_timeframe@1"}));
  EXPECT_EQ(wires_of(builder),
            (std::vector<std::string>{"mql-1 -> mql-2.series", "mql-2 -> mql-3.series", "mql-3 -> mql-4.series"}));

  // When the run itself is on H4, an H4 series needs no conversion, while the chart timeframe is
  // then a different one and is refused.
  GraphBuilder on_h4 = builder_on(h4);
  EXPECT_EQ(built(on_h4, close_series(1, h4)).label, "close");
  EXPECT_EQ(kinds_of(on_h4), std::vector<std::string>{"official.price_series@1"});
  EXPECT_EQ(series_of_kind(on_h4, close_series(1, chart)).error().title, "A second timeframe VELMAR cannot bring in");
}

TEST(SeriesKindsTest, AnExtremeIsTheHighestOrLowestOfItsPriceOverItsCandles) {
  GraphBuilder builder = builder_on();
  // The 20 candles start at shift 1, so the forming candle stays out; the count becomes the period
  // of the node.
  const TranslatedPart highest = built(builder, S::Extreme{chart, SymbolArg::chart(), 20, 1, true, PriceField::high});
  EXPECT_EQ(highest.label, "highest high of 20 candles");
  EXPECT_EQ(node_of(builder, highest.node).kind, "official.highest@1");
  EXPECT_EQ(node_of(builder, highest.node).params, Json({{"period", 20.0}}));
  EXPECT_EQ(builder.edges().back().source, "mql-2");  // the high's candle field

  const TranslatedPart lowest = built(builder, S::Extreme{chart, SymbolArg::chart(), 5, 0, false, PriceField::close});
  EXPECT_EQ(lowest.label, "lowest close of 5 candles");
  EXPECT_EQ(lowest.notes, std::vector<std::string>{kFormingCandleNote});
  EXPECT_EQ(series_of_kind(builder, S::Extreme{chart, SymbolArg::chart(), 0, 1, true, PriceField::high}).error().title,
            "A setting Highest value does not accept");
  EXPECT_EQ(
      series_of_kind(builder, S::Extreme{chart, SymbolArg::chart(), 5, 1, true, PriceField::weighted}).error().title,
      "The weighted close price");
}

TEST(SeriesKindsTest, APartOfTheCandlesTimeIsReadOnTheRunsCloses) {
  struct Case {
    TimePartKind part;
    std::string param;
    std::string label;
  };
  const std::vector<Case> cases = {
      {TimePartKind::month, "month", "month"},
      {TimePartKind::day_of_month, "day_of_month", "day of the month"},
      {TimePartKind::day_of_week, "day_of_week", "day of the week"},
      {TimePartKind::hour, "hour", "hour"},
      {TimePartKind::minute, "minute", "minute"},
      {TimePartKind::minute_of_day, "minute_of_day", "minute of the day"},
  };
  for (const Case& c : cases) {
    // A new builder for each case keeps the list of kinds down to the two nodes of this part.
    GraphBuilder builder = builder_on(TimeframeArg::of_minutes(60));
    const TranslatedPart server = built(builder, S::TimePart{0, c.part, false});
    EXPECT_EQ(server.label, c.label);
    EXPECT_EQ(server.notes, std::vector<std::string>{kBrokerClockNote}) << c.label;
    EXPECT_EQ(kinds_of(builder), (std::vector<std::string>{"official.price_series@1", "official.candle_time@1"}));
    EXPECT_EQ(node_of(builder, server.node).params, Json({{"part", c.param}, {"utc_offset", 0.0}}));
    // Server time and UTC share one node with an offset of 0, so a UTC request gets that node back
    // without a note.
    const TranslatedPart utc = built(builder, S::TimePart{1, c.part, true});
    EXPECT_EQ(utc.node, server.node);
    EXPECT_TRUE(utc.notes.empty());
    EXPECT_FALSE(utc.different);
  }
  GraphBuilder builder = builder_on();
  EXPECT_EQ(built(builder, S::TimePart{3, TimePartKind::hour, true}).label, "hour, 2 candles earlier");
  EXPECT_EQ(series_of_kind(builder, S::TimePart{1, TimePartKind::year, true}).error(),
            finding_new("The year",
                        "VELMAR reads the hour, the minute, the day and the month of each candle, not the year."));
}

TEST(SeriesKindsTest, ASessionIsAWindowOfWholeMinutesShorterThanADay) {
  GraphBuilder builder = builder_on();
  // 26 * 3600 is 02:00 of the next day, so the window of 4 hours wraps past midnight and its end
  // hour reads 2.
  const TranslatedPart night = built(builder, session(22 * 3600, 26 * 3600));
  EXPECT_EQ(night.label, "session high 22:00 to 02:00");
  EXPECT_EQ(night.notes, (std::vector<std::string>{kSessionNote, kBrokerClockNote}));
  EXPECT_EQ(node_of(builder, night.node).kind, "official.session_high@1");
  EXPECT_EQ(
      node_of(builder, night.node).params,
      Json({{"start_hour", 22.0}, {"start_minute", 0.0}, {"end_hour", 2.0}, {"end_minute", 0.0}, {"utc_offset", 0.0}}));
  EXPECT_EQ(builder.edges().back(), (strategy::GraphEdge{"mql-e1", "mql-1", "value", night.node, "candles"}));
  // The same window counted from the following midnight: -2 hours is 22:00, so the node is reused.
  EXPECT_EQ(built(builder, session(-2 * 3600, 2 * 3600)).node, night.node);

  // 17 * 3600 + 1800 seconds is 17:30. With utc set, the broker clock note drops out and the
  // session note stays.
  const TranslatedPart day = built(builder, session(9 * 3600, 17 * 3600 + 1800, false, PriceField::low, true));
  EXPECT_EQ(day.label, "session low 09:00 to 17:30");
  EXPECT_EQ(day.notes, std::vector<std::string>{kSessionNote});
  EXPECT_EQ(node_of(builder, day.node).kind, "official.session_low@1");

  const std::size_t nodes = builder.nodes().size();
  const std::string window = "A window of time VELMAR cannot build";
  const std::string extreme = "An extreme of a window of time other than its high or low";
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // Dividing and multiplying by 60 rounds down to a whole minute. The distance from kMin to kMax
  // does not fit in 64 signed bits, so a plain end minus start would overflow.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 60 * 60;
  // The window must be longer than 0 and shorter than 86400 seconds, with both ends on whole
  // minutes. The last three rows have a good window but mix the extremes: a high session takes the
  // highest high, a low session the lowest low.
  const std::vector<std::pair<S, std::string>> refusals = {
      {session(0, 86400), window},
      {session(3600, 3600), window},
      {session(7200, 3600), window},
      {session(9 * 3600 + 30, 17 * 3600), window},
      {session(9 * 3600, 17 * 3600 + 59), window},
      {session(kMin, kMax), window},
      {session(9 * 3600, 17 * 3600, false, PriceField::high), extreme},
      {session(9 * 3600, 17 * 3600, true, PriceField::low), extreme},
      {session(9 * 3600, 17 * 3600, true, PriceField::close), extreme},
  };
  for (const auto& [series, title] : refusals) EXPECT_EQ(series_of_kind(builder, series).error().title, title);
  // None of the nine refusals may leave a half-built node in the shared builder.
  EXPECT_EQ(builder.nodes().size(), nodes);
}

TEST(SeriesKindsTest, TheRefusalsOfTheBuildersASeriesNeedsArePassedOn) {
  GraphBuilder builder = builder_on();
  EXPECT_EQ(series_of_kind(builder, series_in(testing::indicator_line("iCustom"))).error().title,
            "A custom indicator");
  // Not wraps the unknown condition, so the refusal has to come up through one more level before
  // it reaches the series.
  const SymbolicCond untraced = SymbolicCond::Not{Shared(testing::unknown_cond(1))};
  const FindingText cannot_follow =
      finding_new("A condition VELMAR cannot follow", "Part of it cannot be built from candles.");
  EXPECT_EQ(series_of_kind(builder, S::CandlesSince{Shared(untraced), 1}).error(), cannot_follow);
  // The close could be built by itself, yet the condition's refusal wins and the builder stays
  // empty.
  EXPECT_EQ(
      series_of_kind(builder, S::ValueWhen{Shared(untraced), Shared(testing::close_at(1)), shared_text(""), 1}).error(),
      cannot_follow);
  EXPECT_TRUE(builder.nodes().empty());
}

TEST(SeriesKindsTest, MemoryTheGraphDoesNotRebuildIsRefused) {
  GraphBuilder builder = builder_on();
  EXPECT_EQ(series_of_kind(builder, S::KeptVariable{shared_text("count")}).error(),
            finding_new("A value kept between ticks",
                        "VELMAR could not tell how this value changes from one candle to the next."));
  EXPECT_EQ(series_of_kind(builder, S::EntriesToday{0}).error(),
            finding_new("Entries of the day",
                        "VELMAR reads this count as the entries per day limit of the Long entry node, not as a node."));
}

}  // namespace
}  // namespace velmar::mql5
