/*
 * Runs the World data client against a fake snapshot service and a real temporary folder. Time is
 * a plain number counted from kStart and handed to the calls, so the spacing of checks is tested
 * to the millisecond without waiting. Between calls a test changes the fake's switches, then reads
 * three things: the answer, the number of requests so far and the two stored files. The request
 * count grows through a whole test, so moving or adding a refresh shifts the numbers expected
 * further down.
 */
#include "public_data/public_data_client.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

#include "fake_snapshot_service.hpp"
#include "public_data/saved_record.hpp"
#include "public_data/testing/snapshot_fixture.hpp"
#include "support/digest.hpp"
#include "support/files.hpp"

namespace velmar::public_data {
namespace {

namespace fs = std::filesystem;
using fakes::SnapshotAnswer;
using fakes::SnapshotSwitches;

// An hour after the fake's document was generated.
constexpr std::int64_t kStart = fakes::kFakeGeneratedAt + 3'600'000;

// A missing file gives the text "<missing>", so a failed comparison shows it in its message
// instead of stopping the test.
std::string file_text(const fs::path& path) { return support::read_file(path, "test").value_or("<missing>"); }
// A file replaced by renaming a new one over it gets another inode, so this detects a rewrite with
// the same bytes, which comparing texts cannot. It gives 0 when the file cannot be examined, so
// two missing files would compare equal.
ino_t inode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The client is built from the folder and the fake's address and key, and members are initialised
// in the order of declaration, so `temp` and `fake` must stay above `client`.
class WorldDataClient : public ::testing::Test {
 protected:
  // Gives a client with nothing in memory on the same folder, which is how the tests play a
  // restart of the process.
  [[nodiscard]] PublicDataClient make_client() const {
    return PublicDataClient(folder(), SnapshotService::at(fake.snapshot_url()).value(), fake.collector().public_key());
  }
  [[nodiscard]] fs::path folder() const { return temp.path() / "world-data"; }
  std::expected<WorldData, std::string> refresh(bool force, std::int64_t now) { return client.refresh(*agent, force, now); }
  [[nodiscard]] std::size_t asked() const { return fake.requests().size(); }
  // Signs the body the fake serves at the time of the call. After a change of the body it no
  // longer describes an earlier download, and the expected text must then be built from a saved
  // copy of that body.
  [[nodiscard]] std::string saved_text(std::int64_t fetched_at) const {
    return saved_json({fake.collector().sign(fake.body()), fetched_at}).value();
  }

  testing::TempFolder temp;
  fakes::FakeSnapshotService fake;
  std::unique_ptr<http::Agent> agent = http::http_agent("VELMAR/0.16.2", http::allow_plain_http);
  PublicDataClient client = make_client();
};

TEST_F(WorldDataClient, AFirstStartDownloadsWithoutATagAndWritesBothFiles) {
  auto data = refresh(false, kStart);
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(data->fetched_at, kStart);
  EXPECT_EQ(data->next_check_at, kStart + 300'000);
  EXPECT_EQ(data->generated_at, fakes::kFakeGeneratedAt);
  EXPECT_EQ(data->sha256, support::sha256_hex(fake.body()));
  EXPECT_EQ(data->source, "VELMAR World data (127.0.0.1), official sources, signed by VELMAR's collector");
  EXPECT_EQ(fake.requests(), (std::vector<fakes::SnapshotRequest>{{"/v1/snapshot.json", std::nullopt}}));
  EXPECT_EQ(file_text(folder() / "snapshot.json"), fake.body());
  EXPECT_EQ(file_text(folder() / "saved.json"), saved_text(kStart));
  EXPECT_FALSE(fs::exists(folder() / "snapshot.tmp") || fs::exists(folder() / "saved.tmp"));

  // 10,000,000 ms is far beyond the spacing of 300,000 ms, yet no request follows: the spacing
  // limits forced calls, and time alone never makes an unforced call ask.
  auto again = refresh(false, kStart + 10'000'000);
  ASSERT_TRUE(again);
  EXPECT_EQ(asked(), 1u) << "without force a kept snapshot is answered";
  EXPECT_EQ(again->fetched_at, kStart);
}

TEST_F(WorldDataClient, ForcedChecksWaitForTheSpacingAndA304TouchesOnlySavedJson) {
  ASSERT_TRUE(refresh(true, kStart)) << "nothing kept: at once";
  const ino_t body_file = inode_of(folder() / "snapshot.json");
  // The last millisecond inside the spacing. The call one millisecond later, at next_check_at
  // itself, already asks.
  auto inside = refresh(true, kStart + 299'999);
  ASSERT_TRUE(inside);
  EXPECT_EQ(asked(), 1u);
  EXPECT_EQ(inside->next_check_at, kStart + 300'000);

  auto at_the_time = refresh(true, kStart + 300'000);
  ASSERT_TRUE(at_the_time) << at_the_time.error();
  ASSERT_EQ(asked(), 2u);
  // The tag is the hex digest of the kept body inside double quotes, the form HTTP gives an entity
  // tag.
  EXPECT_EQ(fake.requests()[1].if_none_match, "\"" + support::sha256_hex(fake.body()) + "\"");
  EXPECT_EQ(at_the_time->fetched_at, kStart + 300'000) << "confirmed unchanged";
  EXPECT_EQ(at_the_time->next_check_at, kStart + 600'000);
  EXPECT_EQ(file_text(folder() / "saved.json"), saved_text(kStart + 300'000));
  EXPECT_EQ(inode_of(folder() / "snapshot.json"), body_file) << "snapshot.json is not rewritten";
  EXPECT_EQ(file_text(folder() / "snapshot.json"), fake.body());
}

TEST_F(WorldDataClient, AFailedCheckRepeatsItsTextFor30SecondsWhileUnforcedCallsAnswerTheKeptCopy) {
  ASSERT_TRUE(refresh(false, kStart));
  fake.change([](SnapshotSwitches& s) { s.status = 500; });
  // The first moment at which the spacing after the successful start has run out, so the forced
  // call below really reaches the service and fails.
  const std::int64_t t = kStart + 300'000;
  const std::string text = "World data could not be downloaded from 127.0.0.1: HTTP 500";
  EXPECT_EQ(refresh(true, t).error(), text);
  // Still inside the 30,000 ms after the failure: a forced call gets the remembered text although
  // a snapshot is kept, and the request count stays at 2.
  EXPECT_EQ(refresh(true, t + 29'999).error(), text);
  EXPECT_EQ(asked(), 2u);
  auto kept = refresh(false, t + 29'999);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->fetched_at, kStart);
  EXPECT_EQ(kept->next_check_at, t + 30'000);

  fake.change([](SnapshotSwitches& s) { s.status = 0; });
  auto recovered = refresh(true, t + 30'000);
  ASSERT_TRUE(recovered) << recovered.error();
  EXPECT_EQ(asked(), 3u);
  // The success at t + 30,000 replaces the short spacing with the long one: 30,000 + 300,000 =
  // 330,000.
  EXPECT_EQ(recovered->next_check_at, t + 330'000);
}

TEST_F(WorldDataClient, FailureTextsOfTheService) {
  const std::string from = "World data could not be downloaded from 127.0.0.1: ";
  const std::pair<std::function<void(SnapshotSwitches&)>, std::string> cases[] = {
      {[](SnapshotSwitches& s) { s.status = 429; },
       from + "too many requests from this connection, 127.0.0.1 accepts more in a few seconds"},
      {[](SnapshotSwitches& s) { s.status = 301; }, from + "HTTP 301"},
      {[](SnapshotSwitches& s) { s.answer = SnapshotAnswer::unsigned_body; },
       "World data arrived without a signature and was refused"},
      {[](SnapshotSwitches& s) { s.answer = SnapshotAnswer::non_ascii_signature; },
       "World data arrived without a signature and was refused"},
      {[](SnapshotSwitches& s) { s.answer = SnapshotAnswer::bad_signature; }, std::string(kWrongSignature)},
      {[](SnapshotSwitches& s) { s.signature = "abc"; }, std::string(kMalformedSignature)},
      {[](SnapshotSwitches& s) { s.answer = SnapshotAnswer::oversized; },
       from + "the response body is larger than request limit: 16777216"},
  };
  std::int64_t now = kStart;
  for (const auto& [edit, text] : cases) {
    // Resets the switches first, so that a case does not inherit the status or the signature set
    // by the one before it.
    fake.set_switches({});
    fake.change(edit);
    EXPECT_EQ(refresh(true, now).error(), text);
    now += 1;  // nothing kept: every forced refresh asks, whatever the last failure
  }
  // One request for each case, so a refused answer is not asked for again within the same call.
  EXPECT_EQ(asked(), std::size(cases));
  EXPECT_FALSE(fs::exists(folder())) << "nothing refused is stored";
}

TEST_F(WorldDataClient, AnOlderDocumentIsIgnoredAndAnEqualOneReplaces) {
  ASSERT_TRUE(refresh(true, kStart));
  const std::string first_body = fake.body();
  // One millisecond older than the kept document is enough to be ignored, even though the download
  // itself is accepted.
  fake.change([](SnapshotSwitches& s) { s.generated_at = fakes::kFakeGeneratedAt - 1; });
  auto older = refresh(true, kStart + 300'000);
  ASSERT_TRUE(older) << older.error();
  EXPECT_EQ(older->generated_at, fakes::kFakeGeneratedAt);
  EXPECT_EQ(older->fetched_at, kStart + 300'000);
  EXPECT_EQ(older->next_check_at, kStart + 600'000) << "counts as a success";
  EXPECT_EQ(file_text(folder() / "snapshot.json"), first_body);
  // The confirmed time lives in memory here while "saved.json" still holds kStart, so a restarted
  // client would load the earlier fetched_at.
  EXPECT_EQ(file_text(folder() / "saved.json"), saved_json({fake.collector().sign(first_body), kStart}).value());

  fake.change([&](SnapshotSwitches& s) {
    s.generated_at = fakes::kFakeGeneratedAt;
    // A trailing space leaves the JSON the same but changes the digest, which makes a replacement
    // at an equal generated_at visible.
    s.body = first_body + " ";
  });
  auto equal = refresh(true, kStart + 600'000);
  ASSERT_TRUE(equal) << equal.error();
  EXPECT_EQ(equal->sha256, support::sha256_hex(first_body + " "));
  EXPECT_EQ(file_text(folder() / "snapshot.json"), first_body + " ");
  EXPECT_EQ(file_text(folder() / "saved.json"), saved_text(kStart + 600'000));
}

TEST_F(WorldDataClient, TheStoreIsCheckedAgainInFullOnEveryLoad) {
  ASSERT_TRUE(refresh(true, kStart));
  // From here the service can only fail, so an answer with data must come from the store.
  fake.change([](SnapshotSwitches& s) { s.status = 500; });

  PublicDataClient restarted = make_client();
  auto loaded = restarted.refresh(*agent, false, kStart + 1'000);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(asked(), 1u);
  EXPECT_EQ(loaded->fetched_at, kStart);
  // The spacing counts from the stored fetched_at, not from the load: kStart + 300,000, although
  // the load happens at kStart + 1,000.
  EXPECT_EQ(loaded->next_check_at, kStart + 300'000);
  auto spaced = restarted.refresh(*agent, true, kStart + 299'999);
  ASSERT_TRUE(spaced) << "a load sets the spacing after the stored fetch";
  EXPECT_EQ(asked(), 1u);

  PublicDataClient run_first = make_client();
  // kept_snapshot fills the memory first, so the unforced refresh after it has no load to do and
  // next_check_at keeps its initial 0.
  ASSERT_TRUE(run_first.kept_snapshot(kStart + 1'000));
  EXPECT_EQ(run_first.refresh(*agent, false, kStart + 1'000)->next_check_at, 0) << "kept_snapshot leaves the checks alone";

  const fs::path saved = folder() / "saved.json";
  ASSERT_TRUE(support::write_file_atomic(saved, saved_json({std::string(128, '0'), kStart}).value(), "test"));
  // A new client for each damaged store: one that already keeps a snapshot would answer from
  // memory and never read the changed file.
  EXPECT_EQ(make_client().kept_snapshot(kStart), std::nullopt) << "a signature that does not match";
  ASSERT_TRUE(support::write_file_atomic(saved, R"([")" + fake.collector().sign(fake.body()) + R"(",5])", "test"));
  EXPECT_EQ(make_client().kept_snapshot(kStart)->fetched_at, 5) << "the array form";
  // The content check depends on the time of the load. Here the document lies 86,400,001 ms ahead,
  // one millisecond more than a day.
  EXPECT_EQ(make_client().kept_snapshot(fakes::kFakeGeneratedAt - 86'400'001), std::nullopt)
      << "dated more than a day after the load";
  ASSERT_TRUE(support::write_file_atomic(saved, R"({"signature":"x","fetchedAt":1,"fetchedAt":2})", "test"));
  EXPECT_EQ(make_client().kept_snapshot(kStart), std::nullopt);

  fake.change([](SnapshotSwitches& s) { s.status = 0; });
  PublicDataClient after_damage = make_client();
  ASSERT_TRUE(after_damage.refresh(*agent, false, kStart + 2'000));
  EXPECT_EQ(asked(), 2u) << "an unreadable store counts as empty";
  EXPECT_EQ(fake.requests().back().if_none_match, std::nullopt);
}

TEST_F(WorldDataClient, AStoreLoadedWithoutTheLockNeverReplacesANewerDownload) {
  // A large stored body makes the unlocked load slow enough for a download to finish inside it.
  auto big = testing::small_document();
  // The stored document is an hour older than the one the fake serves, so generated_at tells which
  // of the two ended up kept.
  big["generatedAt"] = fakes::kFakeGeneratedAt - 3'600'000;
  big["series"][0]["points"] = nlohmann::ordered_json::array();
  for (std::int64_t i = 0; i < 200'000; ++i) big["series"][0]["points"].push_back({i, 1.5});
  const std::string stored = big.dump();
  ASSERT_TRUE(client.save_snapshot(stored, fake.collector().sign(stored), kStart));

  std::expected<WorldData, std::string> loaded, downloaded;
  std::thread loader([&] { loaded = refresh(false, kStart); });
  // The load must still be running when the forced call starts. A finished load would set the next
  // check to kStart + 300,000, and the forced call at kStart would then be answered from memory
  // with the older document.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::thread forced([&] { downloaded = refresh(true, kStart); });
  // Each thread writes its own result variable, and both are joined before either is read.
  loader.join();
  forced.join();
  ASSERT_TRUE(loaded && downloaded);
  EXPECT_EQ(downloaded->generated_at, fakes::kFakeGeneratedAt);
  EXPECT_EQ(client.kept_snapshot(kStart)->generated_at, fakes::kFakeGeneratedAt) << "the newer one stays kept";
  EXPECT_GE(loaded->next_check_at, kStart + 300'000);
}

}  // namespace
}  // namespace velmar::public_data
