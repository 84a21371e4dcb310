/*
 * Runs make_app_updater against a loopback fake service to show which address it asks and over
 * which scheme. The fake counts manifest requests, so a refusal can be told from a request that
 * failed.
 */
#include "app/updater/app_updater.hpp"

#include <gtest/gtest.h>

#include "app/updater/testing/fake_update_service.hpp"
#include "app/updater/testing/test_signer.hpp"

namespace velmar::app {
namespace {

using updater::testing::FakeUpdateService;
using updater::testing::TestSigner;

TEST(AppUpdater, PlainHttpIsUsedOnlyForTheTestServiceOfTheHandle) {
  FakeUpdateService service;
  TestSigner signer;
  service.answer_manifest(200, nlohmann::json{{"version", "0.17.0"},
                                              {"url", service.package_url()},
                                              {"signature", signer.sign("p")}}
                                   .dump());
  const std::string key = signer.public_key();
  // The configured endpoint is the fake's plain http address and the handle names no service, so
  // the check must fail before anything is sent.
  auto production = make_app_updater(AppHandle{}, {{service.manifest_url()}, key, "quiet"});
  ASSERT_TRUE(production) << production.error();
  auto refused = (*production)->check();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "The update address must use https.");
  EXPECT_EQ(service.manifest_requests(), 0u);

  AppHandle test_handle;
  test_handle.services.updates = service.base_url();
  // The configured host ends in .invalid, which is reserved and does not resolve, so a found
  // update proves that the handle's address replaced it.
  auto test = make_app_updater(test_handle, {{"https://updates.invalid/latest.json"}, key, "quiet"});
  ASSERT_TRUE(test) << test.error();
  auto found = (*test)->check();
  // A check can fail, or succeed with an empty value that means no update.
  ASSERT_TRUE(found && *found) << (found ? "no update" : found.error().display());
  EXPECT_EQ((*found)->version, "0.17.0");
  EXPECT_EQ((*found)->current_version, "0.16.2");
}

TEST(AppUpdater, AnUnusableKeyOrEndpointBuildsNoUpdater) {
  EXPECT_FALSE(make_app_updater(AppHandle{}, {{"https://u/latest.json"}, "not a key", "quiet"}));
  EXPECT_FALSE(make_app_updater(AppHandle{}, {{}, TestSigner().public_key(), "quiet"}));
}

}  // namespace
}  // namespace velmar::app
