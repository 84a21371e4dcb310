/*
 * Tests the try records and their summaries against a real journal under a temporary root. The
 * fixture's run helper does both steps in order, record then append, so successive calls build up
 * a history; tests that call record_try alone leave the journal as it was.
 */
#include "runs/tries.hpp"

#include <gtest/gtest.h>

#include "datasets/test_fixtures.hpp"
#include "datasets/tries_journal.hpp"

namespace velmar::runs {
namespace {

using support::Json;

datasets::DatasetManifest manifest(std::string symbol = "BTCUSDT", std::uint32_t interval = 3600) {
  datasets::DatasetManifest m;
  m.spec = datasets::testing::hourly_spec();
  m.spec.symbol = std::move(symbol);
  m.spec.interval_seconds = interval;
  return m;
}

Json report(Json total) { return Json{{"metrics", {{"totalReturnPct", std::move(total)}}}}; }

class Tries : public ::testing::Test {
 protected:
  // Records one try and appends it; returns its summary.
  Json run(std::string_view strategy, std::string signature, Json total, std::int64_t at,
           const datasets::DatasetManifest& m = manifest()) {
    auto t = record_try(journal(), strategy, m, std::move(signature), report(std::move(total)), at);
    EXPECT_TRUE(t) << t.error();
    // The record is copied into the call, so t stays whole for the summary returned below.
    EXPECT_TRUE(append_try_with_run_id(t->record, journal(), "run"));
    return t->summary;
  }
  // The journal, held for one statement.
  datasets::TriesJournal journal() const { return datasets::TriesJournal::hold(root.path()); }
  datasets::testing::TemporaryRoot root;
};

TEST_F(Tries, FirstTryAndRecordShape) {
  auto t = record_try(journal(), "env", manifest(), "sig", report(2.5), 1000);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->record, (Json{{"at", 1000}, {"market", "Example Exchange|BTCUSDT|3600"}, {"returnPct", 2.5},
                             {"signature", "sig"}, {"strategy", "env"}}));
  EXPECT_EQ(t->summary, (Json{{"bestReturnPct", 2.5}, {"market", "BTCUSDT 1h"}, {"runs", 1}, {"since", 1000},
                              {"variant", 1}, {"variants", 1}}));
  ASSERT_TRUE(append_try_with_run_id(t->record, journal(), "abc"));
  // The run id appears only in the stored record; the one compared above has none.
  EXPECT_EQ(journal().read_tries().value().at(0)["runId"], "abc");
}

TEST_F(Tries, VariantsBestReturnAndSince) {
  run("env", "A", 1.0, 500);
  run("env", "B", 3.0, 400);
  run("other", "C", 9.0, 100);                          // another strategy
  run("env", "D", 9.0, 100, manifest("ETHUSDT"));       // another symbol
  run("env", "E", 9.0, 100, manifest("BTCUSDT", 60));   // another interval
  // Only A, B and this A share strategy, symbol and interval, hence 3 runs and 2 variants. The 9.0
  // returns and the time 100 belong to other strategies or markets and must not show up here.
  const Json again = run("env", "A", -2, 600);
  EXPECT_EQ(again["variant"], 1);
  EXPECT_EQ(again["variants"], 2);
  EXPECT_EQ(again["runs"], 3);
  EXPECT_EQ(again["bestReturnPct"], 3.0);
  EXPECT_EQ(again["since"], 400);
  // A null return still makes F a third variant.
  const Json fresh = run("env", "F", nullptr, 700);
  EXPECT_EQ(fresh["variant"], 3);
  EXPECT_EQ(fresh["variants"], 3);
}

TEST_F(Tries, MissingReturnsGiveNull) {
  // A total held as text is not a number, so it reads like a missing one.
  auto t = record_try(journal(), "env", manifest(), "sig", Json{{"metrics", {{"totalReturnPct", "x"}}}}, 5);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->record["returnPct"].is_null());
  EXPECT_TRUE(t->summary["bestReturnPct"].is_null());
  EXPECT_TRUE(record_try(journal(), "env", manifest(), "sig", Json::object(), 5)->record["returnPct"].is_null());
}

TEST_F(Tries, StrangeJournalRecordsNeverFail) {
  // This record matches strategy and market, so it counts as a run, yet its text return and
  // fractional time are passed over.
  ASSERT_TRUE(journal().append_try(Json{{"strategy", "env"}, {"market", "Example Exchange|BTCUSDT|3600"},
                                                     {"returnPct", "high"}, {"at", 1.5}}));
  // An array has no strategy or market, so it is filtered out: the runs below are 2, not 3.
  ASSERT_TRUE(journal().append_try(Json::array({1, 2})));
  auto t = record_try(journal(), "env", manifest(), "sig", report(1.0), 50);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->summary["runs"], 2);
  EXPECT_EQ(t->summary["variants"], 2);  // the empty signature, then "sig"
  EXPECT_EQ(t->summary["variant"], 2);
  EXPECT_EQ(t->summary["since"], 50);
}

TEST_F(Tries, StrategyIds) {
  // One more letter makes 201 bytes though only 200 characters, which shows that bytes are
  // counted.
  const std::string multibyte = std::string(198, 'a') + "\xC3\xA9";  // 200 bytes
  const std::pair<std::string, bool> cases[] = {
      {std::string(200, 'a'), true}, {std::string(201, 'a'), false}, {multibyte, true},
      {multibyte + "a", false},      {"", false},                     {"a\tb", false},
      {"a\xC2\x85", false},          {"\xE6\x97\xA5\xE6\x9C\xAC", true},
  };
  // Nothing is appended in this loop, so no case affects the next.
  for (const auto& [id, ok] : cases) {
    auto t = record_try(journal(), id, manifest(), "sig", report(1.0), 0);
    EXPECT_EQ(t.has_value(), ok) << id;
    if (!ok) {
      EXPECT_EQ(t.error(), support::CodedError::make("strategy_id", "Unknown strategy."));
    }
  }
}

}  // namespace
}  // namespace velmar::runs
