#include "datasets/tries_journal.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "datasets/test_fixtures.hpp"
#include "support/files.hpp"

namespace velmar::datasets {
namespace {

namespace fs = std::filesystem;
using support::Json;
using testing::TemporaryRoot;

fs::path journal(const TemporaryRoot& root) { return root.path() / "runs" / "tries.jsonl"; }

void append_raw(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST(TriesJournal, MissingJournalReadsAsEmpty) {
  TemporaryRoot root;
  auto tries = read_tries(root.path());
  ASSERT_TRUE(tries.has_value());
  EXPECT_TRUE(tries->empty());
}

TEST(TriesJournal, AppendsCompactLinesAndReadsThemInOrder) {
  TemporaryRoot root;
  ASSERT_TRUE(append_try(root.path(), Json{{"strategyId", "s1"}, {"returnPct", 1.0}}));
  ASSERT_TRUE(append_try(root.path(), Json{{"note", "line\nbreak"}}));  // escaped, so one line
  EXPECT_EQ(*support::read_file(journal(root), "test"),
            "{\"returnPct\":1.0,\"strategyId\":\"s1\"}\n{\"note\":\"line\\nbreak\"}\n");
  auto tries = read_tries(root.path());
  ASSERT_TRUE(tries.has_value());
  EXPECT_EQ(*tries, (std::vector<Json>{Json{{"strategyId", "s1"}, {"returnPct", 1.0}}, Json{{"note", "line\nbreak"}}}));
}

TEST(TriesJournal, UnfinishedLastLineGetsALineFeedAndIsSkipped) {
  TemporaryRoot root;
  append_raw(journal(root), "{\"a\":1}\n{\"b\":");
  ASSERT_TRUE(append_try(root.path(), Json{{"c", 3}}));
  EXPECT_EQ(*support::read_file(journal(root), "test"), "{\"a\":1}\n{\"b\":\n{\"c\":3}\n");
  auto tries = read_tries(root.path());
  ASSERT_TRUE(tries.has_value());
  EXPECT_EQ(*tries, (std::vector<Json>{Json{{"a", 1}}, Json{{"c", 3}}}));
}

TEST(TriesJournal, ReadsValidLinesPastBlankBrokenCrlfAndNonUtf8Lines) {
  TemporaryRoot root;
  append_raw(journal(root), "{\"a\":1}\r\n\n  [2]  \nnot json\n{\"half\":\"\xE2\x82\"}\n\"last\"");
  auto tries = read_tries(root.path());
  ASSERT_TRUE(tries.has_value()) << tries.error();
  EXPECT_EQ(*tries, (std::vector<Json>{Json{{"a", 1}}, Json::array({2}), Json("last")}));
}

TEST(TriesJournal, RefusesAValueTheCompactFormCannotWrite) {
  TemporaryRoot root;
  auto appended = append_try(root.path(), Json{{"x", std::numeric_limits<double>::quiet_NaN()}});
  ASSERT_FALSE(appended.has_value());
  EXPECT_EQ(appended.error().code, "dataset_storage");
  EXPECT_FALSE(fs::exists(journal(root)));
}

TEST(TriesJournal, ConcurrentAppendsKeepWholeLines) {
  TemporaryRoot root;
  const std::string padding(5000, 'p');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) ASSERT_TRUE(append_try(root.path(), Json{{"t", t}, {"i", i}, {"pad", padding}}));
    });
  }
  for (auto& thread : threads) thread.join();
  auto tries = read_tries(root.path());
  ASSERT_TRUE(tries.has_value());
  EXPECT_EQ(tries->size(), 200u);
}

}  // namespace
}  // namespace velmar::datasets
