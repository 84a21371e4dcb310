#include "datasets/dataset_cache.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "datasets/dataset_store.hpp"
#include "datasets/test_fixtures.hpp"

namespace velmar::datasets {
namespace {

namespace fs = std::filesystem;
using testing::hourly_csv;
using testing::hourly_spec;
using testing::TemporaryRoot;

void overwrite(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(DatasetCache, AnswersTheKeptDatasetWhileItsFilesHoldTheSameBytes) {
  TemporaryRoot root;
  DatasetCache cache;
  auto stored = cache.store(root.path(), hourly_csv(24), "btc.csv", hourly_spec());
  ASSERT_TRUE(stored.has_value()) << stored.error();
  const std::string id = (*stored)->manifest.id;
  const Dataset fresh = open_dataset(root.path(), id).value();
  EXPECT_EQ((*stored)->manifest, fresh.manifest);
  EXPECT_EQ((*stored)->candles, fresh.candles);

  // Kept since the store: the same dataset, and the same again for the same bytes stored again.
  EXPECT_EQ(cache.open(root.path(), id).value(), *stored);
  EXPECT_EQ(cache.store(root.path(), hourly_csv(24), "other.csv", hourly_spec()).value(), *stored);

  // Files edited and put back: the edit is refused as the store refuses it, the original opens again.
  const fs::path csv = root.path() / id / "original.csv";
  overwrite(csv, hourly_csv(24, 3'600'000));
  EXPECT_EQ(cache.open(root.path(), id).error(), open_dataset(root.path(), id).error());
  overwrite(csv, hourly_csv(24));
  auto again = cache.open(root.path(), id);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_NE(*again, *stored);
  EXPECT_EQ((*again)->candles, fresh.candles);
  EXPECT_EQ(cache.open(root.path(), id).value(), *again);

  // The kept dataset's folder replaced by a link to a copy of it: refused, never followed.
  fs::copy(root.path() / id, root.path() / "copy");
  fs::remove_all(root.path() / id);
  fs::create_directory_symlink(root.path() / "copy", root.path() / id);
  EXPECT_EQ(cache.open(root.path(), id).error(),
            CodedError::make("dataset_storage", id + " is a symbolic link, which is not followed"));
  EXPECT_EQ(cache.kept_bytes(), 0u);
}

// A CSV stored again with the inputs it was stored with answers as a fresh store does, whatever
// became of its folder meanwhile.
TEST(DatasetCache, StoresTheSameCsvAgainAsAFreshStoreDoes) {
  TemporaryRoot root;
  DatasetCache cache;
  const std::string bytes = hourly_csv(24);
  const auto stored = cache.store(root.path(), bytes, "btc.csv", hourly_spec()).value();
  const std::string id = stored->manifest.id;
  EXPECT_EQ(cache.store(root.path(), bytes, "btc.csv", hourly_spec()).value(), stored);
  ImportSpec other = hourly_spec();
  other.source = "elsewhere";
  EXPECT_EQ(cache.store(root.path(), bytes, "btc.csv", other).value()->manifest,
            store_dataset(root.path(), bytes, "btc.csv", other)->manifest);

  // The stored CSV edited: refused as store_dataset refuses it.
  const fs::path csv = root.path() / id / "original.csv";
  overwrite(csv, hourly_csv(24, 3'600'000));
  EXPECT_EQ(cache.store(root.path(), bytes, "btc.csv", hourly_spec()).error(),
            store_dataset(root.path(), bytes, "btc.csv", hourly_spec()).error());

  // The folder removed: written again.
  fs::remove_all(root.path() / id);
  auto again = cache.store(root.path(), bytes, "btc.csv", hourly_spec());
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ((*again)->manifest, stored->manifest);
  EXPECT_EQ(open_dataset(root.path(), id)->candles, stored->candles);
}

TEST(DatasetCache, LetsTheLeastRecentlyUsedGoWithinItsBudget) {
  TemporaryRoot root;
  std::vector<std::string> ids;
  for (int rows : {100, 101, 102}) ids.push_back(store_dataset(root.path(), hourly_csv(rows), "btc.csv", hourly_spec())->manifest.id);
  DatasetCache sizing;
  const auto first = sizing.open(root.path(), ids[0]).value();
  const std::size_t one = sizing.kept_bytes();
  ASSERT_GT(one, first->candles.size() * sizeof(Candle));

  // Room for two: opening a third lets the least recently used go.
  DatasetCache cache(2 * one + one / 2);
  const auto a = cache.open(root.path(), ids[0]).value();
  const auto b = cache.open(root.path(), ids[1]).value();
  EXPECT_EQ(cache.open(root.path(), ids[0]).value(), a);
  const auto c = cache.open(root.path(), ids[2]).value();
  EXPECT_LE(cache.kept_bytes(), 2 * one + one / 2);
  EXPECT_EQ(cache.open(root.path(), ids[0]).value(), a);
  EXPECT_EQ(cache.open(root.path(), ids[2]).value(), c);
  EXPECT_NE(cache.open(root.path(), ids[1]).value(), b);

  // A dataset larger than the whole budget is answered and not kept.
  DatasetCache small(one / 2);
  EXPECT_EQ(small.open(root.path(), ids[0]).value()->candles, a->candles);
  EXPECT_EQ(small.kept_bytes(), 0u);
}

TEST(DatasetCache, ServesSeveralThreadsAtOnce) {
  TemporaryRoot root;
  std::vector<std::string> ids;
  for (int rows = 50; rows < 54; ++rows)
    ids.push_back(store_dataset(root.path(), hourly_csv(rows), "btc.csv", hourly_spec())->manifest.id);
  DatasetCache cache;
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (std::size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        const std::size_t k = (t + round) % ids.size();
        auto opened = cache.open(root.path(), ids[k]);
        if (!opened || (*opened)->candles.size() != 50 + k) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(8, 0));
}

// CSVs of the kept one's size that differ in one byte, in a block compared first or between them,
// are stored as new datasets; only the same bytes answer the kept one.
TEST(DatasetCache, TellsApartCsvsOfOneSizeWhereverTheyDiffer) {
  TemporaryRoot root;
  DatasetCache cache;
  const std::string csv = hourly_csv(4'000);
  const std::string id = cache.store(root.path(), csv, "btc.csv", hourly_spec()).value()->manifest.id;
  // A close digit changed: in the first row, past the first 4 KiB, in the middle, in the last row.
  for (const std::size_t near : {std::size_t{40}, std::size_t{5'000}, csv.size() / 2 + 2'000, csv.size() - 8}) {
    std::string other = csv;
    const std::size_t at = other.find_first_of("12345678", near);
    other[at] = other[at] == '1' ? '2' : '1';
    auto stored = cache.store(root.path(), other, "btc.csv", hourly_spec());
    const auto fresh = store_dataset(root.path(), other, "btc.csv", hourly_spec());
    ASSERT_EQ(stored.has_value(), fresh.has_value()) << near;
    if (fresh) {
      EXPECT_NE((*stored)->manifest.id, id) << near;
      EXPECT_EQ((*stored)->manifest, fresh->manifest) << near;
    } else {
      EXPECT_EQ(stored.error(), fresh.error()) << near;
    }
  }
  EXPECT_EQ(cache.store(root.path(), csv, "btc.csv", hourly_spec()).value()->manifest.id, id);
}

}  // namespace
}  // namespace velmar::datasets
