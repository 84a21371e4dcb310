/*
 * Runs the overloads of finish_run_report against a temporary root and compares three things: the
 * returned answer, the report file under runs, and the tries journal. The fixture supplies the
 * dataset, a strategy and a clock that moves only when told to, so a report completed twice can be
 * compared byte for byte. Successful runs mostly pass through checked(), which rebuilds the answer
 * from the stored file. The failure tests look at what is left in the directory, which depends on
 * the order of the steps: read the journal, store the report, append the try. The last test pins
 * whole outputs by digest.
 */
#include "runs/run_completion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <thread>

#include "build_info.hpp"
#include "datasets/csv_import.hpp"
#include "datasets/run_store.hpp"
#include "datasets/test_fixtures.hpp"
#include "datasets/tries_journal.hpp"
#include "runs/backtest_report.hpp"
#include "runs/testing/backtest_fixture.hpp"
#include "runs/testing/runs_fixture.hpp"
#include "support/digest.hpp"
#include "support/files.hpp"
#include "support/json_reader.hpp"
#include "support/testing/full_disk.hpp"

namespace velmar::runs {
namespace {

namespace fs = std::filesystem;
using support::Json;

// The length is compared first, so a shortened id fails even if its characters are valid;
// uppercase digits fail too.
bool lower_hex(std::string_view s, std::size_t digits) {
  return s.size() == digits && std::ranges::all_of(s, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

class RunCompletion : public ::testing::Test {
 protected:
  // Builds a new report on each call, because finish_run_report takes its report by value and
  // stamps it. The check is an EXPECT since gtest's ASSERT macros return without a value and
  // cannot be used in a function that returns one.
  BacktestReport backtest() const {
    auto report = backtest_dataset(strategy(), dataset, {10'000, 0.1, 0.05, 0, std::nullopt, std::nullopt}, nullptr,
                                   nullptr);
    EXPECT_TRUE(report) << report.error().display();
    return std::move(*report);
  }
  static const strategy::GraphDocument& strategy() {
    // Built on first use and shared by the tests of this process; being static, it outlives each
    // fixture that hands out the reference.
    static const strategy::GraphDocument graph = testing::rsi_sma_strategy().graph();
    return graph;
  }
  std::optional<TryContext> tries(std::string strategy_id = "env-1") const {
    // TryContext keeps a reference to the manifest, so a context made here must not outlive the
    // fixture. The signature is the same each time, and ai_run stays false, so the report takes
    // the recorded summary as it is.
    return TryContext{std::move(strategy_id), dataset.manifest, "sig"};
  }
  fs::path journal() const { return root.path() / "runs" / "tries.jsonl"; }
  std::string stored(std::string_view run_id) const {
    return support::read_file(root.path() / "runs" / (std::string(run_id) + ".json"), "test").value();
  }
  // The finished run's answer, checked against what was stored: the stored bytes hash to the run
  // id, hold no "runId", and with it added are the answer's canonical bytes.
  Json checked(const FinishedRun& run) const {
    EXPECT_TRUE(lower_hex(run.run_id, 64)) << run.run_id;
    const std::string bytes = stored(run.run_id);
    // The file is named by the hash of its own content, which is why the id cannot be part of the
    // stored bytes.
    EXPECT_EQ(support::sha256_hex(bytes), run.run_id);
    Json from_disk = support::parse_json(bytes).value();
    EXPECT_FALSE(from_disk.contains("runId"));
    from_disk["runId"] = run.run_id;
    // Comparing bytes rather than parsed values also checks the place where the member was spliced
    // in. With a gap of 6, {"a":1,"z":2} must become {"a":1,"runId":"...","z":2}, just as if the
    // whole object had been serialized with the id in it.
    EXPECT_EQ(support::json_to_vec(from_disk).value(), run.bytes);
    // from_disk has its "runId" by now, so this shows that load_run adds the id to what it reads.
    EXPECT_EQ(datasets::load_run(root.path(), run.run_id).value(), from_disk);
    return from_disk;
  }

  datasets::testing::TemporaryRoot root;
  support::ManualClock clock{1'700'000'000'123};
  datasets::Dataset dataset = datasets::import_csv(testing::swinging_csv(300, 3600), "swing.csv",
                                                   datasets::testing::hourly_spec())
                                  .value();
};

// A run without a try context skips the journal altogether, so neither the file nor a "tries"
// member may appear.
TEST_F(RunCompletion, WithoutATryTheJournalIsNotTouched) {
  auto report = backtest();
  // Both values must go: a "runId" left in would be hashed into the stored bytes, and an old
  // version would be reported as the current one.
  report["runId"] = "stale";
  report["appVersion"] = "0.0.1";
  auto run = finish_run_report(root.path(), std::move(report), std::nullopt, clock);
  ASSERT_TRUE(run) << run.error().display();
  const Json answer = checked(*run);
  EXPECT_EQ(answer["appVersion"], "0.16.2");
  EXPECT_TRUE(lower_hex(answer["buildCommit"].get<std::string>(), 40)) << answer["buildCommit"];
  EXPECT_FALSE(answer.contains("tries"));
  EXPECT_FALSE(fs::exists(journal()));

  // The same report completed again is the same run.
  auto again = finish_run_report(root.path(), backtest(), std::nullopt, clock);
  ASSERT_TRUE(again);
  // The second report never held the stale members, so equal ids show that they left no trace in
  // the hashed bytes.
  EXPECT_EQ(again->run_id, run->run_id);
}

// Finishes env-1, env-2 and env-1 again, the last one a second later, to show that tries are
// counted by strategy while all share one journal.
TEST_F(RunCompletion, ATryIsCountedStoredWithTheReportAndAppendedWithItsRunId) {
  ASSERT_TRUE(finish_run_report(root.path(), backtest(), tries(), clock));
  ASSERT_TRUE(finish_run_report(root.path(), backtest(), tries("env-2"), clock));
  clock.advance(1000);
  auto run = finish_run_report(root.path(), backtest(), tries(), clock);
  ASSERT_TRUE(run) << run.error().display();
  const Json answer = checked(*run);
  // The count includes the run being finished: the first env-1 run and this one make 2, and the
  // env-2 run is left out. "since" stays at the time of the first.
  EXPECT_EQ(answer["tries"]["runs"], 2);
  EXPECT_EQ(answer["tries"]["since"], 1'700'000'000'123);
  EXPECT_EQ(answer["tries"]["market"], "BTCUSDT 1h");

  const auto lines = datasets::TriesJournal::hold(root.path()).read_tries().value();
  ASSERT_EQ(lines.size(), 3u);
  // The journal line can carry the id because it is appended after the report is stored; the index
  // 2 relies on lines being kept in the order of appending.
  EXPECT_EQ(lines[2]["runId"], run->run_id);
  EXPECT_EQ(lines[2]["at"], 1'700'000'001'123);
  EXPECT_EQ(lines[2]["strategy"], "env-1");
  EXPECT_EQ(lines[2]["signature"], "sig");
}

TEST_F(RunCompletion, AKeptBufferGivesTheSameRunsAndOneInUseIsPassedBy) {
  ReportBuffer buffer;
  auto first = finish_run_report(root.path(), backtest(), tries(), clock, buffer);
  ASSERT_TRUE(first) << first.error().display();
  checked(*first);
  // The buffer holds the stored form, without "runId"; only the answer has it.
  EXPECT_EQ(buffer.bytes, stored(first->run_id));

  // A smaller report written over the larger one, then the first again: the runs of a fresh buffer.
  auto small = backtest_dataset(testing::rsi_sma_strategy({}, false).graph(), dataset,
                                {10'000, 0.1, 0.05, 0, std::nullopt, std::nullopt}, nullptr, nullptr);
  ASSERT_TRUE(small);
  auto second = finish_run_report(root.path(), std::move(*small), std::nullopt, clock, buffer);
  ASSERT_TRUE(second) << second.error().display();
  checked(*second);
  EXPECT_LT(buffer.bytes.size(), first->bytes.size());
  auto again = finish_run_report(root.path(), backtest(), std::nullopt, clock, buffer);
  auto plain = finish_run_report(root.path(), backtest(), std::nullopt, clock);
  ASSERT_TRUE(again && plain);
  // Neither of these runs has a try, so they are compared with each other and not with the first
  // run, whose report holds a "tries" member.
  EXPECT_EQ(again->bytes, plain->bytes);

  const std::lock_guard in_use(buffer.mutex);
  const std::string held = buffer.bytes;
  auto beside = finish_run_report(root.path(), backtest(), tries(), clock, buffer);
  ASSERT_TRUE(beside) << beside.error().display();
  checked(*beside);
  EXPECT_EQ(buffer.bytes, held);
}

// The time is clamped with max(0, now), so -5000 becomes 0 instead of a negative time in the
// journal.
TEST_F(RunCompletion, AClockBefore1970GivesTime0) {
  clock.set(-5'000);
  ASSERT_TRUE(finish_run_report(root.path(), backtest(), tries(), clock));
  EXPECT_EQ(datasets::TriesJournal::hold(root.path()).read_tries().value().at(0)["at"], 0);
}

TEST_F(RunCompletion, AnUnknownStrategyStoresNothing) {
  // One character over the limit of 200, a control character, and an empty id.
  for (const std::string& id : {std::string(201, 'a'), std::string("env\t1"), std::string()}) {
    auto run = finish_run_report(root.path(), backtest(), tries(id), clock);
    ASSERT_FALSE(run) << id;
    EXPECT_EQ(run.error().display(), "strategy_id: Unknown strategy.");
  }
  // The id is refused while the try is recorded, before store_pieces opens a file, so not even the
  // directory is made.
  EXPECT_FALSE(fs::exists(root.path() / "runs"));
  // Exactly 200 characters are still accepted, which fixes the limit from both sides.
  EXPECT_TRUE(finish_run_report(root.path(), backtest(), tries(std::string(200, 'a')), clock));
}

TEST_F(RunCompletion, AFailedAppendLeavesTheReportStored) {
  // A journal that reads, but whose next line would pass the file size limit set below.
  fs::create_directories(root.path() / "runs");
  // 4 << 20 spaces and a newline make 4,194,305 bytes. With the limit set to that size the report
  // still fits, but a single byte more in the journal does not.
  const std::string blank_line = std::string(4 << 20, ' ') + "\n";
  std::ofstream(journal(), std::ios::binary) << blank_line;
  // The lambda ends the limit's lifetime before the checks below run.
  auto run = [&] {
    const support::testing::FileSizeLimit limit(blank_line.size());
    return finish_run_report(root.path(), backtest(), tries(), clock);
  }();

  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().display(), "dataset_storage: The try could not be added to the tries journal: File too large");
  std::vector<fs::path> stored;
  // The journal lies in the same directory, but its extension is .jsonl, so it is not counted as a
  // report.
  for (const auto& entry : fs::directory_iterator(root.path() / "runs"))
    if (entry.path().extension() == ".json") stored.push_back(entry.path());
  ASSERT_EQ(stored.size(), 1u);
  auto loaded = datasets::load_run(root.path(), stored[0].stem().string());
  ASSERT_TRUE(loaded) << loaded.error().display();
  // The blank line counts as no try, and the summary was put into the report before the append
  // failed, so the stored report says 1.
  EXPECT_EQ((*loaded)["tries"]["runs"], 1);
}

TEST_F(RunCompletion, AReportThatFailsHalfWrittenLeavesNothingBehind) {
  ReportBuffer buffer;
  // Measured before the stamps and the tries are added, so half of it is well below the size of
  // the file to be stored and the write fails partway.
  const std::size_t whole = backtest().to_bytes().value().size();
  auto run = [&] {
    const support::testing::FileSizeLimit limit(whole / 2);
    return finish_run_report(root.path(), backtest(), tries(), clock, buffer);
  }();
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().display(), "dataset_storage: The run report could not be stored: File too large");
  // The directory was made but is empty: no partial report, and no journal line, since the append
  // comes only after a successful store.
  EXPECT_EQ(std::distance(fs::directory_iterator(root.path() / "runs"), fs::directory_iterator()), 0);

  // The buffer written into before takes the next run whole.
  auto again = finish_run_report(root.path(), backtest(), tries(), clock, buffer);
  ASSERT_TRUE(again) << again.error().display();
  // The failed run was never appended, so this one is counted as the first.
  EXPECT_EQ(checked(*again)["tries"]["runs"], 1);
}

// The journal is read before the report is stored, so a refused link must leave the directory as
// it was and the link's target unchanged.
TEST_F(RunCompletion, AJournalLinkedOutsideIsRefusedBeforeAnythingIsStored) {
  const fs::path outside = root.path() / "outside.jsonl";
  fs::create_directories(root.path() / "runs");
  std::ofstream(outside) << "{\"kept\":1}\n";
  fs::create_symlink(outside, journal());
  auto run = finish_run_report(root.path(), backtest(), tries(), clock);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().display(), "dataset_storage: tries.jsonl is a symbolic link, which is not followed");
  EXPECT_EQ(support::read_file(outside, "test").value(), "{\"kept\":1}\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(root.path() / "runs"), fs::directory_iterator()), 1);  // the link alone
}

// Runs of one strategy finishing together: each counts every run appended before it, so the 200
// answers hold every "runs" value once, and each of the 20 graphs keeps one variant number.
TEST_F(RunCompletion, ConcurrentRunsOfOneStrategyCountEveryEarlierRun) {
  constexpr int kRuns = 200;
  constexpr int kGraphs = 20;
  const BacktestReport report = backtest();
  std::vector<Json> summaries(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    // i is captured by value because the loop changes it while threads run. The rest may be
    // captured by reference, as the threads are joined before any of it goes away.
    threads.emplace_back([&, i] {
      auto run = finish_run_report(root.path(), report, TryContext{"env-1", dataset.manifest, "sig-" + std::to_string(i % kGraphs)}, clock);
      // Each thread writes only its own element of a vector sized beforehand, so no lock is
      // needed. A failed run leaves its element null, which the is_object check below reports.
      if (run) summaries[i] = support::parse_json(run->bytes).value()["tries"];
    });
  }
  for (auto& thread : threads) thread.join();

  std::vector<std::uint64_t> runs;
  std::map<std::string, std::set<std::uint64_t>> variants_of_graph;
  std::set<std::uint64_t> variant_numbers;
  for (int i = 0; i < kRuns; ++i) {
    ASSERT_TRUE(summaries[i].is_object()) << "run " << i << " failed";
    runs.push_back(summaries[i]["runs"].get<std::uint64_t>());
    variants_of_graph["sig-" + std::to_string(i % kGraphs)].insert(summaries[i]["variant"].get<std::uint64_t>());
    variant_numbers.insert(summaries[i]["variant"].get<std::uint64_t>());
  }
  std::ranges::sort(runs);
  std::vector<std::uint64_t> every(kRuns);
  std::iota(every.begin(), every.end(), 1);
  // Exactly 1 to 200: if two runs read the journal before either had appended, one number would
  // appear twice and another would be missing.
  EXPECT_EQ(runs, every);
  for (const auto& [graph, numbers] : variants_of_graph) EXPECT_EQ(numbers.size(), 1u) << graph;
  // One number per graph and 20 different numbers in all mean that no two graphs share one.
  EXPECT_EQ(variant_numbers.size(), static_cast<std::size_t>(kGraphs));
  EXPECT_EQ(datasets::TriesJournal::hold(root.path()).read_tries().value().size(), static_cast<std::size_t>(kRuns));
}

TEST_F(RunCompletion, AJsonReportIsStampedAndStored) {
  // The "runId" given here is a number; it is erased before hashing like any other and replaced by
  // the real id in the answer.
  auto run = finish_run_report(root.path(), Json{{"executionMode", "batch_csv_close_v1"}, {"runId", 1}});
  ASSERT_TRUE(run) << run.error().display();
  const Json answer = checked(*run);
  EXPECT_EQ(answer["executionMode"], "batch_csv_close_v1");
  EXPECT_EQ(answer["appVersion"], "0.16.2");
  EXPECT_FALSE(fs::exists(journal()));
}

// The benchmark's run of 100,000 candles keeps the bytes it has always had: its report, and the
// stored run with its try (the build commit, which changes with every build, written as zeros).
TEST(HeldRun, TheBenchmarkRunKeepsItsBytes) {
  datasets::testing::TemporaryRoot root;
  const datasets::Dataset dataset =
      datasets::import_csv(testing::benchmark_csv(), "minutes.csv", testing::benchmark_spec()).value();
  const strategy::BacktestSettings settings{10'000, 0.1, 0.05, 0, std::nullopt, std::nullopt};
  auto report = backtest_dataset(testing::benchmark_strategy(), dataset, settings, nullptr, nullptr);
  ASSERT_TRUE(report) << report.error().display();
  // Taken before the report is moved into finish_run_report, so it covers the report without
  // stamps or tries.
  EXPECT_EQ(support::sha256_hex(report->to_bytes().value()), "65b386ed7ad5a98209b52e31845b9c419b22aafed65c5bff0402238186da5704");

  const support::ManualClock clock{1'700'000'000'123};
  auto run = finish_run_report(root.path(), std::move(*report), TryContext{"bench", dataset.manifest, "sig"}, clock);
  ASSERT_TRUE(run) << run.error().display();
  std::string bytes = support::read_file(root.path() / "runs" / (run->run_id + ".json"), "test").value();
  const std::size_t commit = bytes.find(build_info::commit);
  ASSERT_NE(commit, std::string::npos);
  // Zeros of the same length replace the commit, so no other byte moves. The try's time comes from
  // the manual clock, which keeps the digest independent of the day; the version is still part of
  // it.
  bytes.replace(commit, build_info::commit.size(), std::string(build_info::commit.size(), '0'));
  EXPECT_EQ(support::sha256_hex(bytes), "14cef28f7590e06563b96e287f3db8a3b5c53e5af5c84d9f9ab094d4a2213bd5");
}

}  // namespace
}  // namespace velmar::runs
