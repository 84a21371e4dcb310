/*
 * Exercises the dataset store on real folders: what it writes, what it refuses and what it leaves
 * behind. Tests build CSVs with hourly_csv, store them under a TemporaryRoot of their own or on a
 * small disk, then compare the answers and the folder's entries. The damage table also drives a
 * DatasetCache, so that cache and store must give equal errors. Exact error texts are part of what
 * is checked, so rewording a message in the store breaks tests here.
 */
#include "datasets/dataset_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "datasets/csv_import.hpp"
#include "datasets/dataset_cache.hpp"
#include "datasets/manifest_json.hpp"
#include "datasets/test_fixtures.hpp"
#include "support/testing/full_disk.hpp"

namespace velmar::datasets {
namespace {

namespace fs = std::filesystem;
using testing::hourly_csv;
using testing::hourly_spec;
using testing::TemporaryRoot;

std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted to be comparable.
  std::sort(names.begin(), names.end());
  return names;
}

void overwrite(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes as the test sees them, through links too.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StoreDataset, WritesBothFilesUnderTheIdAndOpensThemAgain) {
  TemporaryRoot root;
  // The CSV starts with a UTF-8 byte order mark, to show that it imports and that original.csv
  // keeps it byte for byte.
  const std::string csv = "\xEF\xBB\xBF" + hourly_csv(3);
  // Neither folder of this path exists yet, so the store has to create both levels.
  auto stored = store_dataset(root.path() / "nested" / "datasets", csv, "btc.csv", hourly_spec());
  ASSERT_TRUE(stored.has_value()) << stored.error();
  const fs::path folder = root.path() / "nested" / "datasets" / stored->manifest.id;
  // Exactly one entry also proves that no temporary folder stayed behind.
  EXPECT_THAT(entries_of(root.path() / "nested" / "datasets"), ::testing::ElementsAre(stored->manifest.id));
  EXPECT_THAT(entries_of(folder), ::testing::ElementsAre("manifest.json", "original.csv"));
  EXPECT_EQ(read_all(folder / "original.csv"), csv);
  EXPECT_EQ(read_all(folder / "manifest.json"), *manifest_to_json(stored->manifest));

  auto opened = open_dataset(root.path() / "nested" / "datasets", stored->manifest.id);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(opened->manifest, stored->manifest);
  EXPECT_EQ(opened->candles, stored->candles);
}

// The file name does not enter the id, so a second name for the same bytes and spec finds the
// first dataset, whose manifest stays as it was.
TEST(StoreDataset, SameBytesTwiceLeaveOneDatasetAndKeepTheFirstName) {
  TemporaryRoot root;
  auto first = store_dataset(root.path(), hourly_csv(3), "first.csv", hourly_spec());
  auto second = store_dataset(root.path(), hourly_csv(3), "second.csv", hourly_spec());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->manifest, first->manifest);
  EXPECT_EQ(second->manifest.file_name, "first.csv");
  EXPECT_EQ(entries_of(root.path()).size(), 1u);

  ImportSpec daily = hourly_spec();
  // Only the symbol changes, and that alone gives a second id: the spec enters the id although the
  // CSV and file name are the same.
  daily.symbol = "ETHUSDT";
  auto other = store_dataset(root.path(), hourly_csv(3), "first.csv", daily);
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->manifest.id, first->manifest.id);
  EXPECT_EQ(entries_of(root.path()).size(), 2u);
}

TEST(StoreDataset, TwoThreadsStoringTheSameBytesLeaveOneDataset) {
  TemporaryRoot root;
  const std::string csv = hourly_csv(2000);
  for (int round = 0; round < 5; ++round) {
    ImportSpec spec = hourly_spec();
    // A new source gives a new id, so the threads race to write in each round instead of finding
    // the folder of the round before.
    spec.source = "round " + std::to_string(round);
    Result<Dataset> a, b;
    std::thread ta([&] { a = store_dataset(root.path(), csv, "a.csv", spec); });
    std::thread tb([&] { b = store_dataset(root.path(), csv, "b.csv", spec); });
    ta.join();
    tb.join();
    ASSERT_TRUE(a.has_value()) << a.error();
    ASSERT_TRUE(b.has_value()) << b.error();
    // Whichever thread loses the race must still answer the dataset, not an error about a folder
    // that exists.
    EXPECT_EQ(a->manifest.id, b->manifest.id);
  }
  auto names = entries_of(root.path());
  // One folder for each of the five rounds; a leftover temporary would raise the count or fail the
  // length check below.
  EXPECT_EQ(names.size(), 5u);
  for (const auto& name : names) EXPECT_EQ(name.size(), 64u) << name;
}

TEST(StoreDataset, ImportErrorTouchesNothing) {
  TemporaryRoot root;
  auto stored = store_dataset(root.path(), "timestamp,open\n", "bad.csv", hourly_spec());
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error().code, "dataset_header");
  // The root did not exist before the call, and a refused import must not create it.
  EXPECT_FALSE(fs::exists(root.path()));
}

TEST(OpenDataset, RefusesIdsThatAreNotLowercaseDigests) {
  TemporaryRoot root;
  const auto invalid = CodedError::make("dataset_id", "Invalid dataset identifier.");
  EXPECT_EQ(open_dataset(root.path(), std::string(63, 'a')).error(), invalid);
  // The right length with one uppercase digit. The next id is also 64 characters long, 3 for the
  // path step and 61 digits, so length alone would let it through.
  EXPECT_EQ(open_dataset(root.path(), std::string(63, 'a') + "A").error(), invalid);
  EXPECT_EQ(open_dataset(root.path(), "../" + std::string(61, 'a')).error(), invalid);
  // A well-formed id passes the check and reaches the disk, where the missing folder gives a
  // storage error instead.
  auto missing = open_dataset(root.path(), std::string(64, 'a'));
  EXPECT_EQ(missing.error(), CodedError::make("dataset_storage", "No such file or directory"));
}

// Damage done to a stored dataset and what opening it then says.
struct Damage {
  const char* name;
  // Takes the root as well as the dataset's folder, so that a damage can rename the folder or put
  // files beside it.
  std::function<void(const fs::path& root, const fs::path& folder)> apply;
  CodedError expected;  // the message, or its start where it names a place in the text
};

// Applies each damage to a freshly stored dataset, then requires the store, the cache and the
// listing to report it alike and to leave both files untouched.
TEST(OpenDataset, DetectsDamageAndChangesNothing) {
  const std::vector<Damage> damages = {
      {"edited CSV",
       [](const fs::path&, const fs::path& folder) { overwrite(folder / "original.csv", hourly_csv(3, 3'600'000)); },
       CodedError::make("dataset_storage", "Stored dataset failed its integrity check. It was not modified.")},
      {"edited CSV that no longer imports",
       [](const fs::path&, const fs::path& folder) { overwrite(folder / "original.csv", "timestamp\n"); },
       CodedError::make("dataset_header",
                        "Expected exactly: timestamp,open,high,low,close,volume (comma delimiter, decimal point).")},
      {"folder renamed to another valid id",
       [](const fs::path& root, const fs::path& folder) { fs::rename(folder, root / std::string(64, 'b')); },
       CodedError::make("dataset_storage", "Unsupported or mismatched dataset manifest.")},
      {"format version 2",
       [](const fs::path&, const fs::path& folder) {
         std::string text = read_all(folder / "manifest.json");
         // The searched text is 18 characters long, so only the version digit changes and the
         // manifest stays valid JSON.
         text.replace(text.find("\"formatVersion\": 1"), 18, "\"formatVersion\": 2");
         overwrite(folder / "manifest.json", text);
       },
       CodedError::make("dataset_storage", "Unsupported or mismatched dataset manifest.")},
      {"manifest of 16,385 bytes",
       [](const fs::path&, const fs::path& folder) {
         std::string text = read_all(folder / "manifest.json");
         // Pads with spaces to one byte over the limit: a text of 600 bytes gets 15,785 of them.
         // Trailing spaces are valid JSON, so the size alone causes the refusal.
         overwrite(folder / "manifest.json", text + std::string(kMaxManifestBytes + 1 - text.size(), ' '));
       },
       CodedError::make("dataset_storage", "Dataset manifest exceeds its size limit.")},
      {"manifest with an unknown key",
       [](const fs::path&, const fs::path& folder) {
         std::string text = read_all(folder / "manifest.json");
         // The last brace closes the outer object, so the extra key lands at the top level and the
         // text still parses.
         overwrite(folder / "manifest.json", text.replace(text.rfind('}'), 1, ",\"extra\": 1}"));
       },
       CodedError::make("dataset_storage", "unknown field `extra`, expected one of")},
      {"manifest removed",
       [](const fs::path&, const fs::path& folder) { fs::remove(folder / "manifest.json"); },
       CodedError::make("dataset_storage", "manifest.json: No such file or directory")},
      {"manifest replaced by a link to a copy outside",
       [](const fs::path& root, const fs::path& folder) {
         // The copy has the same content, so a reader that followed the link would find nothing
         // wrong; the refusal must come from the link itself.
         fs::copy_file(folder / "manifest.json", root / "manifest-copy.json");
         fs::remove(folder / "manifest.json");
         fs::create_symlink(root / "manifest-copy.json", folder / "manifest.json");
       },
       CodedError::make("dataset_storage", "manifest.json is a symbolic link, which is not followed")},
      {"CSV over 20 MiB",
       [](const fs::path&, const fs::path& folder) {
         // One byte over the limit. The content is no CSV either, yet the size must be the error
         // reported.
         overwrite(folder / "original.csv", std::string(kMaxCsvBytes + 1, '1'));
       },
       CodedError::make("dataset_storage", "Stored CSV exceeds its size limit.")},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    TemporaryRoot root;
    auto stored = store_dataset(root.path(), hourly_csv(3), "btc.csv", hourly_spec());
    ASSERT_TRUE(stored.has_value());
    const fs::path folder = root.path() / stored->manifest.id;
    // A cache that kept the dataset before the damage answers as the store does.
    DatasetCache cache;
    // Opening before the damage puts the dataset in the cache, so the later open has a kept copy
    // it must not answer with.
    ASSERT_TRUE(cache.open(root.path(), stored->manifest.id).has_value());
    damage.apply(root.path(), folder);
    // After the rename the original folder is gone, and the dataset is looked for under its new
    // name.
    const std::string id = fs::exists(folder) ? stored->manifest.id : std::string(64, 'b');
    const std::string manifest_before = read_all(root.path() / id / "manifest.json");
    const std::string csv_before = read_all(root.path() / id / "original.csv");

    auto opened = open_dataset(root.path(), id);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().code, damage.expected.code);
    // Only the start is compared, because the unknown-field message goes on to list the expected
    // names.
    EXPECT_THAT(opened.error().message, ::testing::StartsWith(damage.expected.message));
    EXPECT_EQ(cache.open(root.path(), id).error(), opened.error());
    // For the renamed folder this is the open that drops the kept entry, since the call above used
    // the new id. The zero below depends on it.
    EXPECT_EQ(cache.open(root.path(), stored->manifest.id).error(), open_dataset(root.path(), stored->manifest.id).error());
    EXPECT_EQ(cache.kept_bytes(), 0u);
    auto listed = list_stored_datasets(root.path());
    ASSERT_FALSE(listed.has_value());
    // One damaged dataset fails the whole listing, with the same error plus the dataset's name in
    // front.
    EXPECT_EQ(listed.error(), opened.error().in_context("Dataset " + id));
    EXPECT_EQ(read_all(root.path() / id / "manifest.json"), manifest_before);
    EXPECT_EQ(read_all(root.path() / id / "original.csv"), csv_before);
  }
}

TEST(OpenDataset, ReadsAManifestOfExactly16384Bytes) {
  TemporaryRoot root;
  auto stored = store_dataset(root.path(), hourly_csv(3), "btc.csv", hourly_spec());
  ASSERT_TRUE(stored.has_value());
  const fs::path manifest = root.path() / stored->manifest.id / "manifest.json";
  std::string text = read_all(manifest);
  // Line breaks fill the manifest up to exactly the limit, which is inclusive: the same padding
  // with one byte more is refused in the damage table.
  overwrite(manifest, text + std::string(kMaxManifestBytes - text.size(), '\n'));
  EXPECT_TRUE(open_dataset(root.path(), stored->manifest.id).has_value());
}

TEST(ListStoredDatasets, SkipsEverythingButDatasetFoldersAndSortsById) {
  TemporaryRoot root;
  EXPECT_TRUE(list_stored_datasets(root.path())->empty());  // missing root

  fs::create_directories(root.path() / "runs");
  // Named like a temporary import folder; it is not a 64-digit name, so the listing must skip it.
  fs::create_directories(root.path() / ".import-0b6f1c2e-8d1a-4f7e-9a55-2f1e0c3b4d5a");
  overwrite(root.path() / "stray.txt", "x");
  // The name is a valid id but the entry is a file, so the name alone must not qualify it.
  overwrite(root.path() / std::string(64, 'c'), "a file named like an id");
  EXPECT_TRUE(list_stored_datasets(root.path())->empty());

  std::vector<std::string> ids;
  for (int n = 1; n <= 4; ++n) {
    // The names run from file-4.csv down to file-1.csv while the row counts rise, so an order by
    // file name or by rows is unlikely to pass for an order by id.
    auto stored = store_dataset(root.path(), hourly_csv(n), "file-" + std::to_string(5 - n) + ".csv", hourly_spec());
    ASSERT_TRUE(stored.has_value());
    ids.push_back(stored->manifest.id);
  }
  // A link with a valid id as its name, pointing to a sound dataset. Following it would list that
  // dataset twice.
  fs::create_directory_symlink(root.path() / ids[0], root.path() / std::string(64, 'd'));
  std::sort(ids.begin(), ids.end());

  auto listed = list_stored_datasets(root.path());
  ASSERT_TRUE(listed.has_value()) << listed.error();
  std::vector<std::string> listed_ids;
  for (const auto& manifest : *listed) listed_ids.push_back(manifest.id);
  EXPECT_EQ(listed_ids, ids);
}

// Links planted in the datasets folder: at a dataset's id, and as the datasets folder itself. None
// is followed; the dataset they point to stays as it was.
TEST(DatasetStore, RefusesPlantedLinks) {
  TemporaryRoot root;
  const fs::path outside = root.path() / "outside";
  // The dataset behind the links is valid, so nothing but the links can cause the refusals below.
  auto sound = store_dataset(outside, hourly_csv(3), "btc.csv", hourly_spec());
  ASSERT_TRUE(sound.has_value());
  const std::string id = sound->manifest.id;
  const fs::path datasets = root.path() / "datasets";
  fs::create_directories(datasets);
  fs::create_directory_symlink(outside / id, datasets / id);

  const auto linked_id = CodedError::make("dataset_storage", id + " is a symbolic link, which is not followed");
  // Listing passes over the link in silence, while opening or storing under its id must name it as
  // an error.
  EXPECT_TRUE(list_stored_datasets(datasets)->empty());
  EXPECT_TRUE(stored_dataset_ids(datasets)->empty());
  EXPECT_EQ(open_dataset(datasets, id).error(), linked_id);
  // The same CSV and spec lead to the same id, so this store runs into the planted link.
  EXPECT_EQ(store_dataset(datasets, hourly_csv(3), "btc.csv", hourly_spec()).error(), linked_id);

  fs::create_directory_symlink(outside, root.path() / "linked");
  const std::string linked_root = "linked is a symbolic link, which is not followed";
  EXPECT_EQ(list_stored_datasets(root.path() / "linked").error().message, linked_root);
  EXPECT_EQ(open_dataset(root.path() / "linked", id).error().message, linked_root);
  // Four rows instead of three would make a new dataset, so a store that followed the linked root
  // would add a folder to `outside`; the entries are checked next.
  EXPECT_EQ(store_dataset(root.path() / "linked", hourly_csv(4), "btc.csv", hourly_spec()).error().message,
            "The dataset could not be stored: " + linked_root);
  EXPECT_EQ(entries_of(outside), std::vector<std::string>{id});
  EXPECT_TRUE(open_dataset(outside, id).has_value());
}

TEST(StoreDataset, AFullDiskSaysWhatFailedAndLeavesNoTemporary) {
  const auto answer = support::testing::on_small_disk([](const fs::path& tmp) {
    const fs::path datasets = tmp / "datasets";
    // The folder is made while there is still room, so that the failure comes from storing the
    // dataset and not from creating its root.
    fs::create_directories(datasets);
    support::testing::fill_disk(tmp);
    auto stored = store_dataset(datasets, hourly_csv(200), "btc.csv", hourly_spec());
    std::string left;
    // Collects whatever remains in the folder; nothing after the bar in the expected text means
    // that no temporary was left.
    for (const auto& entry : fs::directory_iterator(datasets)) left += entry.path().filename().string() + " ";
    return (stored ? std::string("stored") : stored.error().display()) + "|" + left;
  });
  // An empty answer means that the small disk could not be set up here, so the test is skipped,
  // not failed.
  if (!answer) GTEST_SKIP() << "no private mount namespace for a small disk";
  EXPECT_EQ(*answer, "dataset_storage: The dataset could not be stored: No space left on device|");
}

// A root that is there has original.csv written while the rows are read: a refused CSV still leaves
// nothing, and a stored one only its folder.
TEST(StoreDataset, ARefusedCsvLeavesNothingInARootThatIsThere) {
  TemporaryRoot root;
  fs::create_directories(root.path());
  const std::string large = hourly_csv(30'000);
  // The second CSV fails only after 30,000 good rows, when writing may be well under way. The
  // third repeats its rows: the header with its line break takes 37 characters, so substr(37) adds
  // the three rows again and the times step back.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"timestamp,open\n", "dataset_header"},
      {large + "bad,1,1,1,1,1\n", "dataset_row"},
      {hourly_csv(3) + hourly_csv(3).substr(37), "dataset_row"},
  };
  for (const auto& [csv, code] : refused) {
    auto stored = store_dataset(root.path(), csv, "bad.csv", hourly_spec());
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error().code, code);
    // The root itself stays, but neither a dataset nor a temporary may remain in it.
    EXPECT_THAT(entries_of(root.path()), ::testing::IsEmpty()) << code;
  }
  auto stored = store_dataset(root.path(), large, "large.csv", hourly_spec());
  ASSERT_TRUE(stored.has_value()) << stored.error();
  EXPECT_THAT(entries_of(root.path()), ::testing::ElementsAre(stored->manifest.id));
  // The large CSV without the bad row must be stored whole, which checks the bytes written
  // alongside the import.
  EXPECT_EQ(read_all(root.path() / stored->manifest.id / "original.csv"), large);
  EXPECT_EQ(read_all(root.path() / stored->manifest.id / "manifest.json"), *manifest_to_json(stored->manifest));
}

// On a full disk the CSV's own refusal comes first, and a dataset stored already is answered.
TEST(StoreDataset, AFullDiskIsNamedOnlyWhenSomethingMustBeWritten) {
  const auto answer = support::testing::on_small_disk([](const fs::path& tmp) {
    const fs::path datasets = tmp / "datasets";
    // Stored while there is room, so that the same bytes can be answered later without writing.
    auto first = store_dataset(datasets, hourly_csv(200), "btc.csv", hourly_spec());
    if (!first) return first.error().display();
    support::testing::fill_disk(tmp);
    // The bad last row must be reported as dataset_row, although the full disk would stop the
    // store as well.
    auto refused = store_dataset(datasets, hourly_csv(200) + "x,1,1,1,1,1\n", "btc.csv", hourly_spec());
    // The new name is ignored because the dataset exists, so the answer carries btc.csv and the
    // folder count stays at 1.
    auto again = store_dataset(datasets, hourly_csv(200), "again.csv", hourly_spec());
    return (refused ? std::string("stored") : refused.error().code) + "|" +
           (again ? again->manifest.file_name : again.error().display()) + "|" +
           std::to_string(entries_of(datasets).size());
  });
  if (!answer) GTEST_SKIP() << "no private mount namespace for a small disk";
  EXPECT_EQ(*answer, "dataset_row|btc.csv|1");
}

}  // namespace
}  // namespace velmar::datasets
