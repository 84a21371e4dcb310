// The update commands against the loopback fake of the update service.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/updater/testing/updater_fixture.hpp"
#include "app/updater/update_check.hpp"

namespace velmar::app {
namespace {

using testing::answered;
using testing::rejected;
using updater::testing::PackageLength;
using updater::testing::UpdaterFixture;
using Json = nlohmann::json;

// The id 7 is the one progress_of expects on every message.
constexpr std::string_view download_args = R"({"onProgress":{"channel":7}})";

// Gives the parsed payloads in the order the fixture lists them, and fails the test for a message
// sent on another channel than the one in download_args.
std::vector<Json> progress_of(UpdaterFixture& f) {
  std::vector<Json> out;
  for (const ChannelMessage& m : f.channel_messages()) {
    EXPECT_EQ(m.channel, 7u);
    out.push_back(Json::parse(m.payload));
  }
  return out;
}

// The lock lives only until the end of the return expression, so a test can follow this with a
// command that takes the same lock.
bool busy(UpdaterFixture& f) { return f.state().lock()->busy; }

// Offers `version` with `package` and lets a check find it.
void offered(UpdaterFixture& f, std::string package, std::string_view version = "0.17.0",
             PackageLength length = PackageLength::declared) {
  // The offer has to come first, because the next line moves `package` away.
  f.offer(version, package);
  f.service.serve_package(std::move(package), length);
  check_for_update(f.state(), f.outbox());
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_TRUE(f.state().update_pending());
}

TEST(UpdateCommands, WithNothingFoundEachCommandAnswersItsText) {
  UpdaterFixture f;
  EXPECT_EQ(f.app.call_page("update_pending", "{}"), answered("false"));
  EXPECT_EQ(f.app.call_page("download_update", std::string(download_args)), rejected("There is no update available."));
  EXPECT_EQ(f.app.call_page("install_update", "{}"), rejected("There is no downloaded update."));
  EXPECT_EQ(f.app.call_page("dismiss_update", "{}"), answered("null"));
  // Busy is tested first.
  f.state().lock()->busy = true;
  // Nothing is pending here either, so testing the offer first would give the "no update
  // available" text instead.
  EXPECT_EQ(f.app.call_page("download_update", std::string(download_args)), rejected("An update is already in progress."));
}

TEST(UpdateCommands, DownloadsWithPerMilleProgressThenInstallsTheVerifiedBytes) {
  UpdaterFixture f;
  const std::string package(10'000'000, 'p');
  offered(f, package);
  EXPECT_EQ(f.app.call_page("download_update", std::string(download_args)), answered("null"));
  EXPECT_EQ(f.app.call_page("update_pending", "{}"), answered("true"));

  const auto progress = progress_of(f);
  ASSERT_FALSE(progress.empty());
  // Per mille values run from 0 to 1000, so one message for each makes at most 1001, however many
  // pieces the 10,000,000 bytes arrive in.
  EXPECT_LE(progress.size(), 1001u);
  std::uint64_t last = 0;
  for (const Json& m : progress) {
    EXPECT_EQ(m["total"], 10'000'000);
    // `last` starts at 0, so the first message must report more than nothing and no count may be
    // sent twice.
    EXPECT_GT(m["downloaded"].get<std::uint64_t>(), last);
    last = m["downloaded"];
  }
  // The last message has to stand for the whole package, or the page's progress would stop short
  // of the end.
  EXPECT_EQ(last, 10'000'000u);

  // A successful download leaves busy set and keeps the package, so a second download is refused
  // until install_update takes the package out.
  EXPECT_EQ(f.app.call_page("download_update", std::string(download_args)), rejected("An update is already in progress."));
  EXPECT_EQ(f.app.call_page("dismiss_update", "{}"), answered("null"));  // busy: nothing changes
  EXPECT_EQ(f.app.call_page("update_pending", "{}"), answered("true"));

  // The test's exit returns, so the command answers and busy stays set.
  EXPECT_EQ(f.app.call_page("install_update", "{}"), answered("null"));
  const auto launches = f.launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].bytes, package);
  EXPECT_EQ(launches[0].args, std::vector<std::string>{"/S"});
  EXPECT_EQ(launches[0].program.filename(), "velmar-0.17.0-setup");
  EXPECT_EQ(f.exits(), std::vector<int>{0});
  EXPECT_TRUE(busy(f));
}

TEST(UpdateCommands, WithoutAUsableSizeProgressStepsBy64KiB) {
  struct Case {
    std::size_t size;
    PackageLength length;
    std::vector<Json> totals;  // of each message
  };
  // 200,000 bytes pass the steps at 65,536, 131,072 and 196,608. The remaining 3,392 bytes reach
  // no further step, so with the first piece there are four messages, each with a null total.
  const Case cases[] = {
      {200'000, PackageLength::chunked, std::vector<Json>(4, nullptr)},  // the first piece, then 64, 128 and 192 KiB
      {0, PackageLength::declared, {}},                                   // Content-Length 0: no piece, no message
  };
  for (const Case& c : cases) {
    UpdaterFixture f;
    offered(f, std::string(c.size, 'p'), "0.17.0", c.length);
    EXPECT_EQ(f.app.call_page("download_update", std::string(download_args)), answered("null"));
    std::vector<Json> totals;
    for (const Json& m : progress_of(f)) totals.push_back(m["total"]);
    EXPECT_EQ(totals, c.totals) << c.size;
  }
}

TEST(UpdateCommands, ABadSignatureClearsBusyAndKeepsTheOffer) {
  UpdaterFixture f;
  offered(f, "package");
  // The offer stays the one made for "package"; only the bytes behind it change, so the download
  // itself succeeds and the signature check fails.
  f.service.serve_package("tampered");
  EXPECT_EQ(f.app.call_page("download_update", std::string(download_args)),
            rejected("The update signature does not match the package."));
  EXPECT_FALSE(busy(f));
  EXPECT_EQ(f.app.call_page("update_pending", "{}"), answered("true"));
  // The failed download stored no package, so the install is refused although the update is still
  // pending.
  EXPECT_EQ(f.app.call_page("install_update", "{}"), rejected("There is no downloaded update."));

  f.service.serve_package("package");
  // The kept offer is enough for another try; no new check for updates is needed.
  EXPECT_EQ(f.app.call_page("download_update", std::string(download_args)), answered("null"));
}

TEST(UpdateCommands, DownloadFailuresClearBusy) {
  struct Case {
    int status;
    std::size_t size;
    std::string_view text;
  };
  // The first case fails by its status, the second by its 5000 bytes against the limit of 4096 set
  // in the fixture below.
  const Case cases[] = {
      {404, 10, "The update server answered the download with status 404."},
      {200, 5000, "The answer is larger than 4096 bytes."},
  };
  for (const Case& c : cases) {
    UpdaterFixture f({.max_package_bytes = 4096});
    offered(f, std::string(c.size, 'p'));
    // Served a second time because offered() has no parameter for the status.
    f.service.serve_package(std::string(c.size, 'p'), PackageLength::declared, c.status);
    EXPECT_EQ(f.app.call_page("download_update", std::string(download_args)), rejected(c.text));
    EXPECT_FALSE(busy(f));
    EXPECT_TRUE(f.state().update_pending());
  }
}

TEST(UpdateCommands, AFailedInstallationLeavesNoPackageAndAllowsANewDownload) {
  UpdaterFixture f;
  offered(f, "package");
  ASSERT_EQ(f.app.call_page("download_update", std::string(download_args)), answered("null"));
  f.launcher().refuse();
  // The bytes are untouched, so the signature check passes and the failure comes from the start of
  // the installer.
  EXPECT_EQ(f.app.call_page("install_update", "{}"), rejected("The installer could not start: refused by the test"));
  EXPECT_FALSE(busy(f));
  EXPECT_TRUE(f.exits().empty());
  // begin_install takes the package out of the state before the installer is tried, so a failed
  // start uses it up and it must be downloaded again.
  EXPECT_EQ(f.app.call_page("install_update", "{}"), rejected("There is no downloaded update."));
  EXPECT_EQ(f.app.call_page("download_update", std::string(download_args)), answered("null"));

  // The package is checked again before it is started.
  f.state().lock()->downloaded->back() ^= 1;
  // The bit is flipped after the download's own check, so only the check inside install_update can
  // find it. It comes before the installer start, which is why the launch count below stays at 1.
  EXPECT_EQ(f.app.call_page("install_update", "{}"), rejected("The update signature does not match the package."));
  EXPECT_EQ(f.launches().size(), 1u);  // only the refused one
  EXPECT_FALSE(busy(f));
}

TEST(UpdateCommands, InstallDuringADownloadIsRefusedAndLeavesItRunning) {
  UpdaterFixture f;
  offered(f, "package");
  // Held only after offered(), whose check for updates needs its answer.
  f.service.hold();
  auto download = std::async(std::launch::async, [&] { return f.app.call_page("download_update", std::string(download_args)); });
  // begin_download sets busy before the request goes out, so once the request is seen busy is
  // certain. Without this wait the install could run first and answer that nothing is downloaded.
  ASSERT_TRUE(f.service.wait_for_requests("/package", 1));
  EXPECT_EQ(f.app.call_page("install_update", "{}"), rejected("An update is already in progress."));
  // A refusal from begin_install does not go through install_failed, which would clear busy under
  // the running download.
  EXPECT_TRUE(busy(f));
  EXPECT_EQ(f.app.call_page("download_update", std::string(download_args)), rejected("An update is already in progress."));
  // Must come before get(), which waits for the held download to end.
  f.service.release();
  EXPECT_EQ(download.get(), answered("null"));
  EXPECT_EQ(f.app.call_page("install_update", "{}"), answered("null"));
  EXPECT_EQ(f.launches().size(), 1u);
}

TEST(UpdateCommands, DismissRemembersTheVersionUntilANewerOne) {
  UpdaterFixture f;
  offered(f, "package");
  EXPECT_EQ(f.app.call_page("dismiss_update", "{}"), answered("null"));
  EXPECT_EQ(f.app.call_page("update_pending", "{}"), answered("false"));
  EXPECT_EQ(f.app.call_page("dismiss_update", "{}"), answered("null"));  // nothing pending: the version is kept
  // The second dismissal found no pending update and so had no version to write over the first
  // one.
  EXPECT_EQ(f.state().lock()->dismissed_version, "0.17.0");
  EXPECT_EQ(f.app.call_page("download_update", std::string(download_args)), rejected("There is no update available."));

  // The service still offers 0.17.0, the dismissed version, so this check must not bring it back.
  check_for_update(f.state(), f.outbox());
  EXPECT_FALSE(f.state().update_pending());
  // A different version number is enough to make an update pending again.
  f.offer("0.17.1");
  check_for_update(f.state(), f.outbox());
  EXPECT_EQ(f.app.call_page("update_pending", "{}"), answered("true"));
}

}  // namespace
}  // namespace velmar::app
