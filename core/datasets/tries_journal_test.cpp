/*
 * Exercises the tries journal through real files: appending, reading back in order, skipping
 * damaged lines, and refusing values, links and full disks. Expected file contents are compared
 * byte for byte, while append_raw plants contents that append_try itself would not write. Most
 * calls hold the journal in a temporary that lives for one statement, which frees the mutex before
 * the next hold on the same thread.
 */
#include "datasets/tries_journal.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "datasets/test_fixtures.hpp"
#include "support/files.hpp"
#include "support/testing/full_disk.hpp"

namespace velmar::datasets {
namespace {

namespace fs = std::filesystem;
using support::Json;
using testing::TemporaryRoot;

fs::path journal(const TemporaryRoot& root) { return root.path() / "runs" / "tries.jsonl"; }

// Writes bytes past the journal's own code, making the folder if needed, so a test can plant torn
// or foreign lines.
void append_raw(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST(TriesJournal, MissingJournalReadsAsEmpty) {
  TemporaryRoot root;
  // Neither runs/ nor the root itself exists yet, and this still counts as an empty journal and
  // not as a failure.
  auto tries = TriesJournal::hold(root.path()).read_tries();
  ASSERT_TRUE(tries.has_value());
  EXPECT_TRUE(tries->empty());
}

TEST(TriesJournal, AppendsCompactLinesAndReadsThemInOrder) {
  TemporaryRoot root;
  ASSERT_TRUE(TriesJournal::hold(root.path()).append_try(Json{{"strategyId", "s1"}, {"returnPct", 1.0}}));
  ASSERT_TRUE(TriesJournal::hold(root.path()).append_try(Json{{"note", "line\nbreak"}}));  // escaped, so one line
  // The keys come out sorted, so "returnPct" stands before "strategyId" although it was given
  // second.
  EXPECT_EQ(*support::read_file(journal(root), "test"),
            "{\"returnPct\":1.0,\"strategyId\":\"s1\"}\n{\"note\":\"line\\nbreak\"}\n");
  auto tries = TriesJournal::hold(root.path()).read_tries();
  ASSERT_TRUE(tries.has_value());
  EXPECT_EQ(*tries, (std::vector<Json>{Json{{"strategyId", "s1"}, {"returnPct", 1.0}}, Json{{"note", "line\nbreak"}}}));
}

TEST(TriesJournal, UnfinishedLastLineGetsALineFeedAndIsSkipped) {
  TemporaryRoot root;
  // The second line breaks off after its colon, as an interrupted append would leave it.
  append_raw(journal(root), "{\"a\":1}\n{\"b\":");
  ASSERT_TRUE(TriesJournal::hold(root.path()).append_try(Json{{"c", 3}}));
  // The append first ends the torn line, so the new record starts on a line of its own. Without
  // that, both would merge into one unreadable line and the new try would be lost too.
  EXPECT_EQ(*support::read_file(journal(root), "test"), "{\"a\":1}\n{\"b\":\n{\"c\":3}\n");
  auto tries = TriesJournal::hold(root.path()).read_tries();
  ASSERT_TRUE(tries.has_value());
  EXPECT_EQ(*tries, (std::vector<Json>{Json{{"a", 1}}, Json{{"c", 3}}}));
}

TEST(TriesJournal, ReadsValidLinesPastBlankBrokenCrlfAndNonUtf8Lines) {
  TemporaryRoot root;
  // In order: a CRLF line, a blank one, an array with spaces around it, plain text, a string with
  // a cut-off UTF-8 sequence, and a valid last line without a line feed. Three of the six give a
  // value.
  append_raw(journal(root), "{\"a\":1}\r\n\n  [2]  \nnot json\n{\"half\":\"\xE2\x82\"}\n\"last\"");
  auto tries = TriesJournal::hold(root.path()).read_tries();
  ASSERT_TRUE(tries.has_value()) << tries.error();
  EXPECT_EQ(*tries, (std::vector<Json>{Json{{"a", 1}}, Json::array({2}), Json("last")}));
}

TEST(TriesJournal, RefusesAValueTheCompactFormCannotWrite) {
  TemporaryRoot root;
  auto appended = TriesJournal::hold(root.path()).append_try(Json{{"x", std::numeric_limits<double>::quiet_NaN()}});
  ASSERT_FALSE(appended.has_value());
  EXPECT_EQ(appended.error().code, "dataset_storage");
  // The record is turned into bytes before any file is opened, so the refusal leaves no journal
  // behind.
  EXPECT_FALSE(fs::exists(journal(root)));
}

TEST(TriesJournal, ConcurrentAppendsKeepWholeLines) {
  TemporaryRoot root;
  // Lines of over 5000 bytes make it likelier that mixed writes would show up as broken lines.
  const std::string padding(5000, 'p');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each append takes the journal anew, so the threads can alternate between lines but not
      // within one.
      for (int i = 0; i < 50; ++i) ASSERT_TRUE(TriesJournal::hold(root.path()).append_try(Json{{"t", t}, {"i", i}, {"pad", padding}}));
    });
  }
  for (auto& thread : threads) thread.join();
  auto tries = TriesJournal::hold(root.path()).read_tries();
  ASSERT_TRUE(tries.has_value());
  // 4 threads with 50 records each give 200. A torn line would be skipped by the reader and lower
  // the count.
  EXPECT_EQ(tries->size(), 200u);
}

// A link planted at the journal, or at its folder, is neither read nor appended to.
TEST(TriesJournal, RefusesAPlantedLink) {
  for (const bool folder : {false, true}) {
    TemporaryRoot root;
    const fs::path outside = root.path() / "outside";
    // The target holds a valid record, so a read that followed the link would succeed and an
    // append would change the file checked at the end.
    append_raw(outside / "tries.jsonl", "{\"kept\":1}\n");
    fs::create_directories(root.path() / "datasets");
    if (folder) fs::create_directory_symlink(outside, root.path() / "datasets" / "runs");
    else fs::create_directories(root.path() / "datasets" / "runs");
    if (!folder) fs::create_symlink(outside / "tries.jsonl", root.path() / "datasets" / "runs" / "tries.jsonl");
    const std::string link = std::string(folder ? "runs" : "tries.jsonl") + " is a symbolic link, which is not followed";

    // One hold serves both calls below. Holding again while this object lives would block the
    // thread on its own lock.
    const TriesJournal journal = TriesJournal::hold(root.path() / "datasets");
    EXPECT_EQ(journal.read_tries().error(), CodedError::make("dataset_storage", link));
    EXPECT_EQ(journal.append_try(Json{{"c", 3}}).error(),
              CodedError::make("dataset_storage", "The try could not be added to the tries journal: " + link));
    EXPECT_EQ(*support::read_file(outside / "tries.jsonl", "test"), "{\"kept\":1}\n");
  }
}

TEST(TriesJournal, AFullDiskSaysWhatFailed) {
  const auto answer = support::testing::on_small_disk([](const fs::path& tmp) {
    const TriesJournal journal = TriesJournal::hold(tmp / "datasets");
    // The first append creates the folder and the journal while there is room, so the later
    // failure comes from adding a line.
    if (!journal.append_try(Json{{"a", 1}})) return std::string("setup failed");
    support::testing::fill_disk(tmp);
    // The record is over 8 KiB, more than a small remainder in the journal's last block is likely
    // to take.
    auto appended = journal.append_try(Json{{"pad", std::string(8192, 'p')}});
    return appended ? std::string("appended") : appended.error().display();
  });
  if (!answer) GTEST_SKIP() << "no private mount namespace for a small disk";
  EXPECT_EQ(*answer, "dataset_storage: The try could not be added to the tries journal: No space left on device");
}

}  // namespace
}  // namespace velmar::datasets
