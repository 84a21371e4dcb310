/*
 * Checks the figures computed for a series and the exact JSON text of an answer. Small helpers
 * build raw series whose expected figures can be worked out by hand, and the tests compare whole
 * points, so both time and value must match. The sample answer for the JSON test takes its figures
 * from world_series, so a change in the computation shows up in the expected text too.
 */
#include "public_data/world_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmar::public_data {
namespace {

// 24 × 3600 × 1000: point times are in milliseconds.
constexpr std::int64_t kDay = 86'400'000;

// Only the points and the unit vary between tests. The default unit does not begin with "Percent",
// so a series built with it gets percent changes.
RawSeries series_of(std::vector<RawPoint> points, std::string unit = "US dollars per euro") {
  return RawSeries{.id = "s", .source_id = "src", .title = "T", .topic = "Rates", .region = "US",
                   .unit = std::move(unit), .frequency = Frequency::daily, .revises = true, .points = std::move(points)};
}

// Daily, weekly or monthly points ending at day 800.
std::vector<RawPoint> every(std::int64_t step_days, double value = 1.0) {
  std::vector<RawPoint> out;
  // Starting at the remainder makes the last point fall exactly on day 800: steps of 7 start at
  // day 2, steps of 30 at day 20. With the default value a point holds its day plus 1, so 441
  // identifies day 440.
  for (std::int64_t d = 800 % step_days; d <= 800; d += step_days) out.push_back({d * kDay, value + static_cast<double>(d)});
  return out;
}

TEST(SeriesFigures, OnePointIsEveryFigureAndNoChange) {
  const SeriesFigures f = series_figures(series_of({{5, 2.5}}));
  const SeriesPoint only{5, 2.5};
  EXPECT_EQ(f.last, only);
  EXPECT_EQ(f.first, only);
  EXPECT_EQ(f.high, only);
  EXPECT_EQ(f.low, only);
  EXPECT_EQ(f.previous, std::nullopt);
  EXPECT_EQ(f.change, std::nullopt);
  EXPECT_EQ(f.change_pct, std::nullopt);
  EXPECT_EQ(f.year_ago, std::nullopt);
  EXPECT_EQ(f.year_change, std::nullopt);
  EXPECT_EQ(f.year_change_pct, std::nullopt);
  // The flag depends on the unit, not on how many points there are.
  EXPECT_FALSE(f.in_points);
}

TEST(SeriesFigures, ChangesDivideByTheOlderValuesMagnitude) {
  struct Case {
    std::vector<RawPoint> points;
    std::string unit;
    std::optional<double> change, change_pct, year_change, year_change_pct;
  };
  // The smallest gap that gives a year-ago point; year - 1 in the cases is one millisecond short
  // of it.
  const std::int64_t year = 360 * kDay;
  // From -2 to -1 the change is 1 and 1 / |-2| gives +50; dividing by -2 itself would turn the
  // rise into a fall. An older value of 0 leaves the percent change empty but keeps the
  // difference. A "Percent" unit drops both percent figures: 3 - 4 = -1 over the year.
  const Case cases[] = {
      {{{0, -2}, {1, -1}}, "x", 1.0, 50.0, std::nullopt, std::nullopt},
      {{{0, 2}, {1, 1}}, "x", -1.0, -50.0, std::nullopt, std::nullopt},
      {{{0, 0}, {1, 3}}, "x", 3.0, std::nullopt, std::nullopt, std::nullopt},
      {{{0, 0}, {year - 1, 2}, {year, 3}}, "x", 1.0, 50.0, 3.0, std::nullopt},
      {{{0, 4}, {year - 1, 2}, {year, 3}}, "Percent a year, par yield", 1.0, std::nullopt, -1.0, std::nullopt},
      {{{0, 4}, {1, 2}}, "percent", -2.0, -50.0, std::nullopt, std::nullopt},
      {{{0, 4}, {year - 1, 5}}, "x", 1.0, 25.0, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const SeriesFigures f = series_figures(series_of(c.points, c.unit));
    EXPECT_EQ(f.change, c.change) << c.unit << " " << c.points.size();
    EXPECT_EQ(f.change_pct, c.change_pct) << c.unit << " " << c.points.size();
    EXPECT_EQ(f.year_change, c.year_change) << c.unit << " " << c.points.size();
    EXPECT_EQ(f.year_change_pct, c.year_change_pct) << c.unit << " " << c.points.size();
    // The prefix is case-sensitive: the lower-case "percent" case expects false here and keeps its
    // percent change of -50.
    EXPECT_EQ(f.in_points, c.unit.starts_with("Percent"));
  }
}

TEST(SeriesFigures, TheYearAgoPointIsTheLatestAtLeast360DaysOld) {
  EXPECT_EQ(series_figures(series_of(every(1))).year_ago, (SeriesPoint{440 * kDay, 441.0}));
  // 51 weeks are only 357 days, so the match is 52 weeks back, 364 days, on day 436.
  EXPECT_EQ(series_figures(series_of(every(7))).year_ago, (SeriesPoint{(800 - 364) * kDay, 437.0}));
  // Months of 30 days here: twelve back is 360 days, eleven back only 330.
  EXPECT_EQ(series_figures(series_of(every(30))).year_ago, (SeriesPoint{440 * kDay, 441.0}));
  EXPECT_EQ(series_figures(series_of({{0, 1}, {360 * kDay - 1, 2}})).year_ago, std::nullopt);
  // Exactly 360 days counts; the line above is one millisecond short and finds nothing.
  EXPECT_EQ(series_figures(series_of({{0, 1}, {360 * kDay, 2}})).year_ago, (SeriesPoint{0, 1}));
  // The distance from -far to far is about twice what 64 bits hold, so subtracting one time from
  // the other would overflow.
  const auto far = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(series_figures(series_of({{-far, 1}, {far, 2}})).year_ago, (SeriesPoint{-far, 1})) << "no overflow";
}

TEST(SeriesFigures, HighIsTheLatestOfEqualsLowTheEarliestInTotalOrder) {
  const SeriesFigures f = series_figures(series_of({{1, 5}, {2, 7}, {3, 7}, {4, 5}}));
  EXPECT_EQ(f.high, (SeriesPoint{3, 7}));
  EXPECT_EQ(f.low, (SeriesPoint{1, 5}));
  const SeriesFigures zeros = series_figures(series_of({{1, -0.0}, {2, 0.0}}));
  EXPECT_EQ(zeros.low.time, 1);
  EXPECT_EQ(zeros.high.time, 2);
  // This order tells the two rules apart. If the zeros counted as equals, the low would be the
  // earliest, time 1, and the high the latest, time 2; ordering -0.0 below +0.0 gives the reverse.
  const SeriesFigures back = series_figures(series_of({{1, 0.0}, {2, -0.0}}));
  EXPECT_EQ(back.low.time, 2);
  EXPECT_EQ(back.high.time, 1);
}

WorldData sample_answer() {
  // The two-byte character and the quotes check that UTF-8 passes through as it is while a quote
  // is escaped.
  Source source{.id = "src", .name = "Source \xC3\xA9", .url = "https://a", .license = "L", .terms_url = "https://t",
                .citation = "C \"q\"", .status = SourceStatus::stale, .checked_at = 7, .last_success_at = std::nullopt,
                .problems = {"p"}, .notes = {}, .summary = std::nullopt};
  // The last change is -1e308 - 1e308, beyond the range of a double, so it becomes infinite and
  // has to be written as null. Two days of data also leave the year figures empty.
  RawSeries raw = series_of({{0, 1.0}, {kDay, 1e308}, {2 * kDay, -1e308}});
  raw.frequency = Frequency::other;
  Event event{.id = "e", .source_id = "src", .time = -5, .all_day = true, .title = "T", .kind = "fomc",
              .scheduled = false, .detail = std::nullopt, .value = std::nullopt, .unit = std::nullopt};
  // The numbers 1 to 4 differ so that two swapped keys would show in the text.
  return WorldData{.sha256 = "ab", .source = "VELMAR World data (h)", .sources = {source},
                   .series = {world_series(std::move(raw))}, .events = {event}, .generated_at = 1,
                   .fetched_at = 2, .next_check_at = 3, .bytes = 4};
}

TEST(WorldDataJson, WritesEveryKeyInOrderWithNullsForWhatIsMissing) {
  auto text = world_data_json(sample_answer());
  ASSERT_TRUE(text) << text.error().text();
  // Comparing the full text fixes key order and number format as well as content. The bytes of the
  // accented letter stand in an ordinary literal because a raw one would not interpret the
  // escapes.
  EXPECT_EQ(*text,
            R"j({"generatedAt":1,"fetchedAt":2,"nextCheckAt":3,"sha256":"ab","bytes":4,"source":"VELMAR World data (h)",)j"
            R"j("sources":[{"id":"src","name":"Source )j"
            "\xC3\xA9"
            R"j(","url":"https://a","license":"L","termsUrl":"https://t","citation":"C \"q\"","status":"stale",)j"
            R"j("checkedAt":7,"lastSuccessAt":null,"problems":["p"],"notes":[],"summary":null}],)j"
            R"j("series":[{"id":"s","sourceId":"src","title":"T","topic":"Rates","region":"US","unit":"US dollars per euro",)j"
            R"j("frequency":"other","revises":true,"points":[{"time":0,"value":1.0},{"time":86400000,"value":1e+308},)j"
            R"j({"time":172800000,"value":-1e+308}],"figures":{"last":{"time":172800000,"value":-1e+308},)j"
            R"j("previous":{"time":86400000,"value":1e+308},"change":null,"changePct":null,"yearAgo":null,)j"
            R"j("yearChange":null,"yearChangePct":null,"high":{"time":86400000,"value":1e+308},)j"
            R"j("low":{"time":172800000,"value":-1e+308},"first":{"time":0,"value":1.0},"inPoints":false}}],)j"
            R"j("events":[{"id":"e","sourceId":"src","time":-5,"allDay":true,"title":"T","kind":"fomc",)j"
            R"j("scheduled":false,"detail":null,"value":null,"unit":null}]})j")
      << "an overflowing change is written as null";
}

TEST(WorldDataJson, AnEmptySnapshotHasEmptyLists) {
  // Lists without entries are written as [], not as null or left out.
  auto text = world_data_json(WorldData{});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"generatedAt":0,"fetchedAt":0,"nextCheckAt":0,"sha256":"","bytes":0,"source":"",)"
                   R"("sources":[],"series":[],"events":[]})");
}

}  // namespace
}  // namespace velmar::public_data
