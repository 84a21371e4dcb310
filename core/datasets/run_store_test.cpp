/*
 * Checks that run reports are stored under the digest of their bytes, are not replaced once
 * stored, and are refused on load when name and content disagree. Each test works in a fresh
 * TemporaryRoot, most of them with sample_report, and recomputes expected bytes and ids through
 * json_to_vec and sha256_hex. Counting the entries of runs/ afterwards shows whether a temporary
 * was left behind. The later tests cover symbolic links, the piecewise writer and a full disk.
 */
#include "datasets/run_store.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "datasets/test_fixtures.hpp"
#include "support/digest.hpp"
#include "support/files.hpp"
#include "support/testing/full_disk.hpp"

namespace velmar::datasets {
namespace {

namespace fs = std::filesystem;
using support::Json;
using testing::TemporaryRoot;

// The line feed in "note" has to be escaped in the compact form, and the metrics mix a fraction
// with a whole number, so a round trip covers nesting and both number types.
Json sample_report() {
  return Json{{"kind", "backtest_csv_long_v1"}, {"metrics", {{"returnPct", 2.5}, {"trades", 3}}}, {"note", "a\nb"}};
}

// Counts entries of every sort, so a forgotten temporary shows up as one more than the stored
// report.
std::size_t files_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(SaveRunReport, StoresTheCompactBytesUnderTheirDigestOnce) {
  TemporaryRoot root;
  auto first = save_run_report(root.path(), sample_report());
  // The second save meets a file that already holds the same bytes, which counts as success and
  // gives the same id.
  auto second = save_run_report(root.path(), sample_report());
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(*first, *second);

  // The id is the digest of exactly the bytes on disk, so it can be recomputed from the file
  // alone.
  const std::string bytes = *support::json_to_vec(sample_report());
  EXPECT_EQ(*first, support::sha256_hex(bytes));
  EXPECT_EQ(*support::read_file(root.path() / "runs" / (*first + ".json"), "test"), bytes);
  EXPECT_EQ(files_in(root.path() / "runs"), 1u);  // no temporary left
}

TEST(SaveRunReport, NeverOverwritesADifferentFileUnderTheName) {
  TemporaryRoot root;
  auto id = save_run_report(root.path(), sample_report());
  ASSERT_TRUE(id.has_value());
  const fs::path path = root.path() / "runs" / (*id + ".json");
  // One trailing space leaves the JSON valid and the name unchanged, so the difference shows in
  // the bytes and not in the parsed value.
  std::ofstream(path, std::ios::binary | std::ios::app) << ' ';
  const std::string before = *support::read_file(path, "test");

  auto again = save_run_report(root.path(), sample_report());
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(),
            CodedError::make("dataset_storage", "Existing run report differs. Nothing was overwritten."));
  EXPECT_EQ(*support::read_file(path, "test"), before);
  EXPECT_EQ(files_in(root.path() / "runs"), 1u);
}

TEST(SaveRunReport, RefusesValuesTheCompactFormCannotWrite) {
  TemporaryRoot root;
  auto saved = save_run_report(root.path(), Json{{"x", std::numeric_limits<double>::infinity()}});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().code, "dataset_storage");
  // The value is refused before any folder is made, so a failed save leaves no empty runs/ behind.
  EXPECT_FALSE(fs::exists(root.path() / "runs"));
}

TEST(LoadRun, ReturnsTheReportWithItsRunId) {
  TemporaryRoot root;
  Json report = sample_report();
  // The stale id is part of the hashed bytes, so this report is stored under another id than the
  // plain sample. Loading puts the real id in its place.
  report["runId"] = "stale";
  auto id = save_run_report(root.path(), report);
  ASSERT_TRUE(id.has_value());
  auto loaded = load_run(root.path(), *id);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  Json expected = sample_report();
  expected["runId"] = *id;
  EXPECT_EQ(*loaded, expected);
}

TEST(LoadRun, RefusesBadIdsMissingAndDamagedReports) {
  TemporaryRoot root;
  auto id = save_run_report(root.path(), sample_report());
  ASSERT_TRUE(id.has_value());
  // Ids are lower-case hex. The upper-case spelling is refused as malformed instead of being
  // looked up, and so is the 63-character one below.
  std::string upper = *id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(load_run(root.path(), upper).error(), CodedError::make("run_id", "Unknown run id."));
  EXPECT_EQ(load_run(root.path(), id->substr(1)).error(), CodedError::make("run_id", "Unknown run id."));
  // This id has the right form, so it passes the id check and fails at the lookup, with a code of
  // its own.
  EXPECT_EQ(load_run(root.path(), std::string(64, '0')).error(),
            CodedError::make("run_missing", "This run is no longer stored."));

  const auto damaged =
      CodedError::make("run_damaged", "The stored run differs from its fingerprint. It was not opened.");
  const fs::path path = root.path() / "runs" / (*id + ".json");
  std::string bytes = *support::read_file(path, "test");
  // A copy under another name is not its digest.
  ASSERT_TRUE(support::write_file_atomic(root.path() / "runs" / (std::string(64, 'e') + ".json"), bytes, "test"));
  EXPECT_EQ(load_run(root.path(), std::string(64, 'e')).error(), damaged);
  // One changed byte.
  bytes[bytes.size() / 2] ^= 0x01;
  // Flipping the lowest bit of the middle byte keeps the length the same, so a size check alone
  // would not notice the damage.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_EQ(load_run(root.path(), *id).error(), damaged);
}

// Links planted in the runs folder, or as the folder itself, pointing to a copy of a stored report.
TEST(RunStore, RefusesPlantedLinks) {
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "runs linked" : "report linked");
    TemporaryRoot root;
    const fs::path outside = root.path() / "outside";
    // The linked copy is a valid report under its right id, so following the link would succeed.
    // The errors below can therefore come only from refusing the link.
    const std::string id = save_run_report(outside, sample_report()).value();
    const fs::path datasets = root.path() / "datasets";
    fs::create_directories(folder ? datasets : datasets / "runs");
    if (folder) fs::create_directory_symlink(outside / "runs", datasets / "runs");
    else fs::create_symlink(outside / "runs" / (id + ".json"), datasets / "runs" / (id + ".json"));
    // The message names the path component that is the link: the folder in one round, the report
    // file in the other.
    const std::string link = (folder ? "runs" : id + ".json") + " is a symbolic link, which is not followed";

    // Saving puts its own context before the link message, while loading passes the message on
    // bare.
    EXPECT_EQ(save_run_report(datasets, sample_report()).error(),
              CodedError::make("dataset_storage", "The run report could not be stored: " + link));
    EXPECT_EQ(load_run(datasets, id).error(), CodedError::make("dataset_storage", link));
    EXPECT_EQ(files_in(outside / "runs"), 1u);
  }
}

TEST(RunReportWriter, StoresItsPiecesOnceAndLeavesNothingWhenUnfinished) {
  TemporaryRoot root;
  const fs::path runs = root.path() / "runs";
  const std::string bytes = *support::json_to_vec(sample_report());
  const std::string id = support::sha256_hex(bytes);
  // Writes the text in pieces of 7 bytes, the last one possibly shorter, so that pieces end inside
  // keys and values. `finish` then gets the whole text again with the id.
  const auto store = [&](std::string_view text, std::string run_id) {
    auto writer = RunReportWriter::open(root.path()).value();
    for (std::size_t at = 0; at < text.size(); at += 7) EXPECT_TRUE(writer.write(text.substr(at, 7)));
    return writer.finish(text, std::move(run_id));
  };
  EXPECT_EQ(store(bytes, id).value(), id);
  EXPECT_EQ(*support::read_file(runs / (id + ".json"), "test"), bytes);
  EXPECT_EQ(store(bytes, id).value(), id);  // found stored with the same bytes
  // The id belongs to the first report, so `finish` finds other bytes under that name and must
  // refuse instead of replacing them.
  EXPECT_EQ(store("{\"other\":1}", id).error(),
            CodedError::make("dataset_storage", "Existing run report differs. Nothing was overwritten."));
  {
    // Leaving the block destroys the writer without `finish`, so its destructor has to remove the
    // temporary.
    auto unfinished = RunReportWriter::open(root.path()).value();
    EXPECT_TRUE(unfinished.write(bytes));
  }
  {
    auto too_large = RunReportWriter::open(root.path()).value();
    EXPECT_TRUE(too_large.write(bytes));
    // This piece alone is as long as the limit, 33,554,432 bytes, so together with the bytes
    // already written it goes past it.
    const std::string rest(kMaxRunReportBytes, ' ');
    const CodedError refused = CodedError::make("dataset_storage", "Run report exceeds 32 MiB.");
    EXPECT_EQ(too_large.write(rest).error(), refused);
    // A single byte would still fit after the refused piece. It fails because the writer remembers
    // its first failure and repeats it, in `finish` as well.
    EXPECT_EQ(too_large.write("}").error(), refused);
    EXPECT_EQ(too_large.finish(bytes, id).error(), refused);
  }
  // Five writers were opened in this test, and only the report of the first remains.
  EXPECT_EQ(files_in(runs), 1u);
  EXPECT_EQ(*support::read_file(runs / (id + ".json"), "test"), bytes);
}

TEST(SaveRunReport, AFullDiskSaysWhatFailedAndLeavesNoTemporary) {
  const auto answer = support::testing::on_small_disk([](const fs::path& tmp) {
    // The folder is made while there is still room, so the failure below comes from storing the
    // report and not from creating runs/.
    fs::create_directories(tmp / "datasets" / "runs");
    support::testing::fill_disk(tmp);
    auto saved = save_run_report(tmp / "datasets", Json{{"pad", std::string(8192, 'p')}});
    // The result goes back as one string with the file count after the bar, so "|0" shows that the
    // temporary is gone.
    return (saved ? std::string("saved") : saved.error().display()) + "|" + std::to_string(files_in(tmp / "datasets" / "runs"));
  });
  // No answer means the small disk could not be set up here, which says nothing about the store,
  // so the test is skipped.
  if (!answer) GTEST_SKIP() << "no private mount namespace for a small disk";
  EXPECT_EQ(*answer, "dataset_storage: The run report could not be stored: No space left on device|0");
}

}  // namespace
}  // namespace velmar::datasets
