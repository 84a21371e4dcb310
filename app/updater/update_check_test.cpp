/*
 * Drives single checks, the focus task and the updater thread against the fixture's manifest
 * service, then reads the outcome from the shared UpdaterState, the request count and the recorded
 * events. The service's answer is set first and a check run after it, directly or on another
 * thread. State carries over between the checks of one test, so a pending offer or a busy flag
 * stops the next check until it is cleared.
 */
#include "app/updater/update_check.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "app/updater/testing/updater_fixture.hpp"

namespace velmar::app {
namespace {

using updater::testing::UpdaterFixture;
using Json = nlohmann::json;

// Copies the version while the guard is held, so the offer cannot change between the test and the
// read. No offer gives nullopt.
std::optional<std::string> pending_version(UpdaterState& state) {
  auto fields = state.lock();
  return fields->pending ? std::optional(fields->pending->version) : std::nullopt;
}

bool checking(UpdaterState& state) { return state.lock()->checking; }

TEST(UpdateCheck, OffersOnlyANewerVersionWithAPackageForThisPlatform) {
  UpdaterFixture f;
  const std::string url = f.service.package_url();
  // Takes the manifest by value, so a case replaces the key in its own copy.
  auto with = [&](Json m, std::string_view key, Json value) {
    m[std::string(key)] = std::move(value);
    return m.dump();
  };
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> offered;
    std::string_view query = "";  // of the chosen package's address
  };
  // The cases treat 0.16.2 as the running version, so 0.16.2+1 is newer and 0.16.2-rc.1 is not. An
  // unreadable pub_date rejects the manifest although 0.17.0 is newer, and the 404 carries a good
  // manifest to show that the status is judged before the body. Where a bare and an nsis entry are
  // both present, the query ?nsis tells which one was chosen.
  const Case cases[] = {
      {204, "", std::nullopt},
      {200, f.manifest("0.16.2").dump(), std::nullopt},
      {200, f.manifest("0.16.2-rc.1").dump(), std::nullopt},
      {200, f.manifest("v0.16.3").dump(), "0.16.3"},
      {200, f.manifest("0.17.0-beta.1").dump(), "0.17.0-beta.1"},
      {200, f.manifest("0.16.2+1").dump(), "0.16.2+1"},
      {200, with(f.manifest("0.17.0"), "pub_date", "yesterday"), std::nullopt},
      {200, with(f.manifest("0.17.0"), "platforms", {{"windows-x86_64-msi", {{"url", url}, {"signature", "s"}}}}), std::nullopt},
      {200, with(f.manifest("0.17.0"), "platforms", {{"windows-x86_64", {{"url", url + "?bare"}, {"signature", "s"}}},
                                                     {"windows-x86_64-nsis", {{"url", url + "?nsis"}, {"signature", "s"}}}}),
       "0.17.0", "?nsis"},
      {200, "not json", std::nullopt},
      {404, f.manifest("0.17.0").dump(), std::nullopt},
      {500, "", std::nullopt},
  };
  // Runs across all cases because the fixture's event list keeps growing: it stands at 3 after
  // 0.16.2+1, stays there for the next two cases and ends at 4.
  std::size_t offers = 0;
  for (const Case& c : cases) {
    // An offer left by the previous case would end this check at its entry, before any request.
    f.state().lock()->pending.reset();
    f.service.answer_manifest(c.status, c.body);
    check_for_update(f.state(), f.outbox());
    EXPECT_EQ(pending_version(f.state()), c.offered) << c.status << " " << c.body;
    EXPECT_FALSE(checking(f.state()));
    if (c.offered) {
      ++offers;
      EXPECT_EQ(f.state().lock()->pending->download_url, url + std::string(c.query));
    }
    EXPECT_EQ(f.events().size(), offers) << c.body;  // one event per offer, none otherwise
  }
  for (const auto& e : f.events()) {
    EXPECT_EQ(e.event, "updater://available");
    EXPECT_EQ(e.payload, "null");
  }
}

TEST(UpdateCheck, TwoQuickFocusChecksMakeOneRequestAndAnOfferStopsRequests) {
  UpdaterFixture f;
  f.offer("0.17.0");
  // Keeps the first check inside its request. If it could finish early, the second check would
  // stop because of the pending offer and not because a check is running.
  f.service.hold();
  std::thread first([&] { check_for_update(f.state(), f.outbox()); });
  ASSERT_TRUE(f.service.wait_for_requests("/latest.json", 1));
  check_for_update(f.state(), f.outbox());  // ends at its entry test while the first waits
  f.service.release();
  first.join();
  EXPECT_EQ(f.service.manifest_requests(), 1u);
  EXPECT_EQ(pending_version(f.state()), "0.17.0");

  check_for_update(f.state(), f.outbox());  // offered: no request at all
  f.state().lock()->pending.reset();
  // With the offer cleared, busy is the one condition left that can stop this check.
  f.state().lock()->busy = true;
  check_for_update(f.state(), f.outbox());  // a download under way: no request either
  EXPECT_EQ(f.service.manifest_requests(), 1u);
  EXPECT_EQ(f.events().size(), 1u);
}

TEST(UpdateCheck, AFocusCheckRunsAsATask) {
  UpdaterFixture f;
  f.offer("0.17.0");
  spawn_update_check(f.app.app());
  EXPECT_TRUE(f.service.wait_for_requests("/latest.json", 1));
}

TEST(UpdateCheck, ADismissedVersionIsAskedForEveryMinuteButOnlyANewerOneIsOffered) {
  UpdaterFixture f;
  f.offer("0.17.0");
  f.state().lock()->dismissed_version = "0.17.0";
  std::vector<std::chrono::milliseconds> pauses;
  // Replaces the real wait and drives the loop. Checks 1 and 2 see the dismissed 0.17.0 and offer
  // nothing, pause 2 switches the service to 0.17.1, check 3 offers it, and pause 3 returns false
  // to end the loop. That makes three requests and three pauses.
  auto pause = [&](std::chrono::milliseconds d, std::stop_token) {
    pauses.push_back(d);
    if (pauses.size() < 3) {
      EXPECT_EQ(pending_version(f.state()), std::nullopt);
    }
    if (pauses.size() == 2) f.offer("0.17.1");
    return pauses.size() < 3;
  };
  updater_thread_main(f.state(), f.outbox(), pause, {});
  EXPECT_EQ(f.service.manifest_requests(), 3u);
  EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(3, std::chrono::seconds(60)));
  EXPECT_EQ(pending_version(f.state()), "0.17.1");
  EXPECT_EQ(f.events().size(), 1u);

  // A new start remembers nothing: the dismissed version is offered again.
  UpdaterState restarted;
  // The updater is the same one, so only the fresh state differs: the dismissed version is kept in
  // UpdaterState.
  restarted.configure(f.updater);
  f.offer("0.17.0");
  check_for_update(restarted, f.outbox());
  EXPECT_EQ(pending_version(restarted), "0.17.0");
}

TEST(UpdateCheck, AServiceThatDoesNotAnswerInTimeGivesNoUpdate) {
  UpdaterFixture f({.manifest_timeout = std::chrono::milliseconds(100)});
  f.offer("0.17.0");
  f.service.hold();
  check_for_update(f.state(), f.outbox());
  EXPECT_EQ(pending_version(f.state()), std::nullopt);
  // The flag must also drop after a failed check, or later checks would end at their entry.
  EXPECT_FALSE(checking(f.state()));
}

TEST(UpdateCheck, WithoutItsSettingsTheUpdaterFindsNothingAndThePoisonedLockIsReadThrough) {
  UpdaterFixture f;
  f.offer("0.17.0");
  UpdaterState unconfigured;
  check_for_update(unconfigured, f.outbox());
  EXPECT_EQ(pending_version(unconfigured), std::nullopt);
  EXPECT_EQ(f.service.manifest_requests(), 0u);

  try {
    // The guard is still held when the exception leaves the block; the next check must be able to
    // lock and use the same fields.
    auto fields = f.state().lock();
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
  check_for_update(f.state(), f.outbox());
  EXPECT_EQ(pending_version(f.state()), "0.17.0");
}

TEST(UpdateCheck, TheUpdaterThreadStopsWhenItsStateGoes) {
  UpdaterFixture f;
  f.offer("0.17.0");
  ASSERT_TRUE(start_updater_thread(f.app.app()));
  // Waiting for the request proves that the thread was running before the fixture is torn down.
  EXPECT_TRUE(f.service.wait_for_requests("/latest.json", 1));
  // The fixture's state is destroyed with the application: its thread is stopped in its pause.
}

}  // namespace
}  // namespace velmar::app
