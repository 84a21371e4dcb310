/*
 * Tests the cuts and the JSON writers on hand-built snapshots, then the choice of snapshot through
 * a real client, a store on disk and a fake service. The builders fill in fields that a test does
 * not care about, so each test states just the values it depends on. In the second part the stored
 * fetch time is chosen and `now` is passed in, which sets the age of the snapshot exactly. The
 * counts of agents made and requests received then tell reuse from refresh.
 */
#include "public_data/run_world_data.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "fake_snapshot_service.hpp"
#include "public_data/testing/snapshot_fixture.hpp"

namespace velmar::public_data {
namespace {

using fakes::SnapshotSwitches;

constexpr std::int64_t kMinute = 60'000;

// 2010-01-15, 2012-02-03 and 2015-03-18 at noon UTC.
constexpr std::int64_t kCpi2010 = 1'263'556'800'000;
constexpr std::int64_t kJobs2012 = 1'328'270'400'000;
// The three kinds begin in different years, so the expected start of the calendar shows which of
// them decides it.
constexpr std::int64_t kFomc2015 = 1'426'680'000'000;

// The defaults describe a usable source. Passing std::nullopt as the last success makes one that
// has never succeeded.
Source source(std::string id, std::optional<std::int64_t> last_success = 5'000'000'000'000,
              SourceStatus status = SourceStatus::ok) {
  return Source{.id = std::move(id), .name = "Name", .url = "https://a", .license = "Licence", .terms_url = "https://t",
                .citation = "C", .status = status, .checked_at = 0, .last_success_at = last_success,
                .problems = {}, .notes = {}, .summary = std::nullopt};
}
WorldSeries series(std::string id, std::string source_id) {
  return WorldSeries{.id = std::move(id), .source_id = std::move(source_id), .title = "T", .topic = "Rates",
                     .region = "US", .unit = "U", .frequency = Frequency::daily, .revises = true,
                     .points = {{1, 2.0}, {3, 4.0}}, .figures = {}};
}
Event event(std::string_view kind, std::string source_id, std::int64_t time, bool all_day = false) {
  return Event{.id = std::string(kind) + std::to_string(time), .source_id = std::move(source_id), .time = time,
               .all_day = all_day, .title = "E", .kind = std::string(kind), .scheduled = true,
               .detail = std::nullopt, .value = std::nullopt, .unit = std::nullopt};
}
// A snapshot that does yield a calendar, with its events deliberately out of order. It has three
// kinds at the same moment, two sources with different last successes and one event later than
// both.
WorldSnapshot calendar_snapshot() {
  WorldSnapshot s{.sha256 = "ab", .source = "VELMAR World data (h)", .sources = {}, .series = {}, .events = {},
                  .generated_at = 9, .fetched_at = 0, .next_check_at = 0, .bytes = 0};
  s.sources = {source("fed", 1'700'000'000'000), source("blsreleases", 1'600'000'000'000)};
  s.events = {event("us_cpi_release", "blsreleases", kCpi2010 + 86'400'000), event("fomc", "fed", kFomc2015 + 1),
              event("us_jobs_release", "blsreleases", kJobs2012), event("fomc", "fed", kFomc2015),
              event("us_cpi_release", "blsreleases", kCpi2010), event("fomc", "fed", 1'800'000'000'000),
              event("us_cpi_release", "blsreleases", kFomc2015), event("us_jobs_release", "blsreleases", kFomc2015),
              event("fomc", "fed", 100, true)};
  return s;
}

TEST(RunWorldInputs, SeriesOfUsableSourcesInSnapshotOrder) {
  WorldSnapshot s = calendar_snapshot();
  // One source for each case: usable, never succeeded, failed despite an earlier success, and
  // stale.
  s.sources = {source("treasury"), source("ecb", std::nullopt), source("eia", 1, SourceStatus::failed),
               source("stale", 1, SourceStatus::stale)};
  // "b" stands before "a" to tell snapshot order from the order of the ids. "f" names a source
  // that is not listed, and the id "g" below has no series at all.
  s.series = {series("b", "treasury"), series("a", "treasury"), series("c", "ecb"), series("d", "eia"),
              series("e", "stale"), series("f", "missing")};
  const std::vector<std::string> ids{"a", "b", "c", "d", "e", "f", "g"};
  const WorldInputs inputs = world_inputs(s, ids);
  ASSERT_EQ(inputs.series.size(), 3u);
  EXPECT_EQ(inputs.series[0].id, "b");
  EXPECT_EQ(inputs.series[1].id, "a");
  EXPECT_EQ(inputs.series[2].id, "e") << "a stale source still serves";
  EXPECT_EQ(inputs.series[0].source_name, "Name");
  EXPECT_EQ(inputs.series[0].license, "Licence");
  EXPECT_EQ(inputs.series[0].known_until, 5'000'000'000'000);
  EXPECT_EQ(inputs.series[0].points, (std::vector<SeriesPoint>{{1, 2.0}, {3, 4.0}}));
  EXPECT_EQ(inputs.source, "VELMAR World data (h)");
  EXPECT_EQ(inputs.snapshot_sha256, "ab");
  EXPECT_EQ(inputs.generated_at, 9);
}

TEST(RunEventCalendar, EventsByTimeThenKindAndTheSpanEveryKindCovers) {
  const auto calendar = event_calendar(calendar_snapshot());
  ASSERT_TRUE(calendar);
  // The first timed events lie in 2010, 2012 and 2015, and the start of the latest of these years
  // is taken.
  EXPECT_EQ(calendar->covered_from, 1'420'070'400'000) << "2015-01-01T00:00:00Z";
  EXPECT_EQ(calendar->covered_to, 1'600'000'000'000) << "the earlier lastSuccessAt, though events lie beyond it";
  std::vector<std::pair<std::int64_t, std::string>> order;
  for (const CalendarEvent& e : calendar->events) order.emplace_back(e.time, e.kind);
  EXPECT_EQ(order, (std::vector<std::pair<std::int64_t, std::string>>{
                       {kCpi2010, "us_cpi_release"},
                       {kCpi2010 + 86'400'000, "us_cpi_release"},
                       {kJobs2012, "us_jobs_release"},
                       {kFomc2015, "fomc"},
                       {kFomc2015, "us_cpi_release"},
                       {kFomc2015, "us_jobs_release"},
                       {kFomc2015 + 1, "fomc"},
                       {1'800'000'000'000, "fomc"},
                   }))
      << "no all-day event";
  // Places 3 to 5 are the three events at the same moment. Their labels come from the table of
  // kinds, not from the event title "E".
  EXPECT_EQ(calendar->events[3].label, "FOMC statement");
  EXPECT_EQ(calendar->events[4].label, "US CPI release");
  EXPECT_EQ(calendar->events[5].label, "US jobs report");
}

TEST(RunEventCalendar, AnyKindWithoutAUsableSourceOrATimedEventMeansNoCalendar) {
  // Each edit breaks one condition in a snapshot that otherwise has a calendar, so a result of
  // none can be traced to that edit.
  const std::pair<std::string_view, std::function<void(WorldSnapshot&)>> cases[] = {
      {"fed failed", [](WorldSnapshot& s) { s.sources[0].status = SourceStatus::failed; }},
      {"blsreleases never succeeded", [](WorldSnapshot& s) { s.sources[1].last_success_at.reset(); }},
      {"no fed", [](WorldSnapshot& s) { s.sources.erase(s.sources.begin()); }},
      {"jobs reports only all day", [](WorldSnapshot& s) {
         // The source stays usable and the events are still there, but none of them has a time
         // that counts.
         for (Event& e : s.events)
           if (e.kind == "us_jobs_release") e.all_day = true;
       }},
      {"no CPI release", [](WorldSnapshot& s) { std::erase_if(s.events, [](const Event& e) { return e.kind == "us_cpi_release"; }); }},
      {"FOMC statements from another source", [](WorldSnapshot& s) {
         // Both sources remain usable here. The kind alone is not enough: without an FOMC event
         // from "fed" its row finds nothing.
         for (Event& e : s.events)
           if (e.kind == "fomc") e.source_id = "blsreleases";
       }},
  };
  for (const auto& [name, edit] : cases) {
    // A new snapshot for each case, so that the edits do not add up.
    WorldSnapshot s = calendar_snapshot();
    edit(s);
    EXPECT_EQ(event_calendar(s).has_value(), false) << name;
  }
}

TEST(RunWorldData, ClientSideWritersKeepDeclaredFieldsAndNullForNonFiniteValues) {
  // The values pass through as given: a negative known_until stays, and the points keep their
  // order although 86,400,000 comes before 2. Only NaN changes, to null.
  WorldSeriesInput input{"a", "T", "U", true, "S", "L", -5, {{86'400'000, 1.0}, {2, std::nan("")}}};
  const support::Json json = input.to_json();
  // The keys come out in alphabetical order, not in the order in which to_json lists them, so
  // reordering the fields there does not change this text.
  EXPECT_EQ(json.dump(), R"({"id":"a","knownUntil":-5,"license":"L","points":[[86400000,1.0],[2,null]],)"
                         R"("revises":true,"sourceName":"S","title":"T","unit":"U"})");
  EventCalendar calendar{"s", "h", 1, 2, 3, {{10, "fomc", "FOMC statement"}}};
  EXPECT_EQ(calendar.to_json().dump(), R"({"coveredFrom":2,"coveredTo":3,"events":[{"kind":"fomc","label":"FOMC statement",)"
                                       R"("time":10}],"generatedAt":1,"snapshotSha256":"h","source":"s"})");
}

// The runs' snapshot choice against the fake service, on a store written at a chosen time.
class RunSnapshotChoice : public ::testing::Test {
 protected:
  static constexpr std::int64_t kStored = fakes::kFakeGeneratedAt + 3'600'000;

  // Writes the pair to disk without putting it in the client's memory, so the next kept_snapshot
  // has to load it. The signature must be the collector's own, because a load checks the pair in
  // full.
  void store(std::int64_t fetched_at) {
    ASSERT_TRUE(client.save_snapshot(fake.body(), fake.collector().sign(fake.body()), fetched_at));
  }
  // The ids are taken by value so that a test can pass a braced list. run_world_inputs only views
  // them, and they live until it returns.
  std::optional<WorldInputs> inputs(std::vector<std::string> ids, std::int64_t now) {
    return run_world_inputs(client, ids, now, make_agent);
  }
  [[nodiscard]] std::size_t asked() const { return fake.requests().size(); }

  // The folder and the fake come before the client, which is initialised from both.
  testing::TempFolder temp;
  fakes::FakeSnapshotService fake;
  PublicDataClient client{temp.path() / "world-data", SnapshotService::at(fake.snapshot_url()).value(),
                          fake.collector().public_key()};
  std::atomic<int> agents = 0;
  // The lambda counts its calls through the fixture, which shows whether a run got as far as a
  // refresh, even when the client then sends no request.
  AgentMaker make_agent = [this] {
    ++agents;
    return http::http_agent("VELMAR/0.16.2", http::allow_plain_http);
  };
};

TEST_F(RunSnapshotChoice, NoSeriesIdsTouchesNeitherTheStoreNorTheService) {
  store(kStored);
  EXPECT_EQ(inputs({}, kStored), std::nullopt);
  // With the files gone, kept_snapshot could only answer from memory. Its none therefore proves
  // that the call without ids did not load the store.
  std::filesystem::remove_all(temp.path() / "world-data");
  EXPECT_EQ(client.kept_snapshot(kStored), std::nullopt) << "the store was not loaded";
  EXPECT_EQ(agents, 0);
  EXPECT_EQ(asked(), 0u);
}

TEST_F(RunSnapshotChoice, AStoredPairIsReusedForAnHour) {
  store(kStored);
  auto fresh = inputs({"treasury.par.10y"}, kStored + 59 * kMinute);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(asked(), 0u);
  EXPECT_EQ(agents, 0);
  ASSERT_EQ(fresh->series.size(), 1u);
  EXPECT_EQ(fresh->series[0].known_until, fakes::kFakeLastSuccessAt);
  EXPECT_EQ(fresh->series[0].source_name, "US Treasury");
  EXPECT_TRUE(run_event_calendar(client, kStored + 60 * kMinute, make_agent));
  EXPECT_EQ(asked(), 0u) << "exactly an hour still reuses";

  // One minute past the window. The earlier runs came from the store and left the check state
  // alone, so no spacing holds this refresh back.
  auto stale = inputs({"treasury.par.10y"}, kStored + 61 * kMinute);
  ASSERT_TRUE(stale);
  ASSERT_EQ(asked(), 1u);
  EXPECT_TRUE(fake.requests()[0].if_none_match) << "the kept digest as tag";
  // The confirmation at minute 61 moved fetched_at there, so at minute 62 the snapshot is one
  // minute old again.
  EXPECT_TRUE(inputs({"treasury.par.10y"}, kStored + 62 * kMinute)) << "confirmed: a new hour of reuse";
  EXPECT_EQ(asked(), 1u);
}

TEST_F(RunSnapshotChoice, AMissingSeriesAsksAgainOnlyAfterTheSpacing) {
  store(kStored);
  // The snapshot is one minute old, but it holds one of the two series. One is fewer than two ids,
  // so the run refreshes despite the fresh copy.
  auto first = inputs({"treasury.par.10y", "treasury.par.30y"}, kStored + kMinute);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->series.size(), 1u) << "the run gets the series there are";
  EXPECT_EQ(asked(), 1u);
  EXPECT_TRUE(inputs({"treasury.par.10y", "treasury.par.30y"}, kStored + 2 * kMinute));
  EXPECT_EQ(asked(), 1u) << "inside the spacing the client answers from memory";
  // The check at minute 1 blocks further ones until minute 6. Minute 2 lies inside that time and
  // minute 7 outside.
  EXPECT_TRUE(inputs({"treasury.par.10y", "treasury.par.30y"}, kStored + 7 * kMinute));
  EXPECT_EQ(asked(), 2u);
}

TEST_F(RunSnapshotChoice, AFailedRefreshFallsBackToTheKeptSnapshotHoweverOld) {
  store(kStored);
  fake.change([](SnapshotSwitches& s) { s.status = 500; });
  // Two days old, far beyond the hour of reuse, so the refresh is tried first and its failure
  // leads back to this snapshot.
  auto old = inputs({"treasury.par.10y"}, kStored + 48 * 60 * kMinute);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->series.size(), 1u);
  // An hour later the 30 seconds after the failure are long over, so this run asks again and fails
  // again, which makes two requests.
  EXPECT_TRUE(run_event_calendar(client, kStored + 49 * 60 * kMinute, make_agent));
  EXPECT_EQ(asked(), 2u);
}

TEST_F(RunSnapshotChoice, NothingKeptStoredOrDownloadableIsNone) {
  fake.change([](SnapshotSwitches& s) { s.status = 503; });
  EXPECT_EQ(inputs({"treasury.par.10y"}, kStored), std::nullopt);
  EXPECT_EQ(run_event_calendar(client, kStored, make_agent), std::nullopt);
  EXPECT_EQ(asked(), 2u) << "nothing kept: a forced refresh asks at once";
}

TEST_F(RunSnapshotChoice, ACalendarKindWithoutEventsAsksAtEveryRunOutsideTheSpacing) {
  auto doc = nlohmann::ordered_json::parse(fake.body());
  auto& events = doc["events"];
  // Removes one kind completely, which makes event_calendar give none for this document however
  // fresh it is.
  events.erase(std::remove_if(events.begin(), events.end(), [](const auto& e) { return e["kind"] == "us_jobs_release"; }),
               events.end());
  const std::string body = doc.dump();
  // The service offers the same body as the store, so a refresh succeeds without bringing the
  // missing events.
  fake.change([&](SnapshotSwitches& s) { s.body = body; });
  ASSERT_TRUE(client.save_snapshot(body, fake.collector().sign(body), kStored));
  EXPECT_EQ(run_event_calendar(client, kStored + kMinute, make_agent), std::nullopt);
  // Minute 2 is inside the spacing set by the check at minute 1. The run still tries a forced
  // refresh, but the client answers it from memory.
  EXPECT_EQ(run_event_calendar(client, kStored + 2 * kMinute, make_agent), std::nullopt);
  EXPECT_EQ(asked(), 1u);
  EXPECT_EQ(run_event_calendar(client, kStored + 7 * kMinute, make_agent), std::nullopt);
  EXPECT_EQ(asked(), 2u);
}

}  // namespace
}  // namespace velmar::public_data
