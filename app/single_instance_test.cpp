/*
 * Makes several claims from one process on a real folder; they still conflict, because flock
 * treats separately opened files as separate holders. The tests cover the hand-over and its ack,
 * succession once the holder ends, the wait limit and the refusal of an open folder.
 */
#include "app/single_instance.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velmar::app {
namespace {

using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("velmar-instance-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsOverToTheRunningOne) {
  std::atomic<int> handed = 0;
  auto first = claim_instance(dir, "com.velmar.test", [&] { ++handed; }, 10s);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_NE(first->primary, nullptr);
  EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  for (int launch = 1; launch <= 2; ++launch) {
    auto second = claim_instance(dir, "com.velmar.test", [] { ADD_FAILURE() << "not the running instance"; }, 10s,
                                 {"velmar", "ignored"});
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_EQ(second->primary, nullptr);
    // No waiting is needed before this read: the claim returns after the ack, which follows the
    // callback.
    EXPECT_EQ(handed.load(), launch);  // acknowledged only once taken
  }

  // Once the running instance ends, the next launch becomes the instance.
  first->primary.reset();
  auto next = claim_instance(dir, "com.velmar.test", [] {}, 10s);
  ASSERT_TRUE(next.has_value());
  EXPECT_NE(next->primary, nullptr);
}

TEST_F(SingleInstanceTest, HandOverWaitsNoLongerThanItsLimit) {
  // Keeps the first instance inside its callback, so no ack comes and the second claim runs into
  // its 300 ms limit.
  std::atomic<bool> release = false;
  auto first = claim_instance(dir, "com.velmar.test", [&] {
    while (!release) std::this_thread::sleep_for(10ms);
  }, 10s);
  ASSERT_TRUE(first.has_value());
  auto started = std::chrono::steady_clock::now();
  auto second = claim_instance(dir, "com.velmar.test", [] {}, 300ms);
  auto waited = std::chrono::steady_clock::now() - started;
  // Must come before first is destroyed, since its destructor joins the thread that is looping in
  // the callback.
  release = true;
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->primary, nullptr);
  // The bound lies below 300 ms because wait_fd() drops fractions of a millisecond and may end
  // slightly early.
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 3s);
}

TEST_F(SingleInstanceTest, RefusesARuntimeFolderOthersCanEnter) {
  // The mode given at creation depends on the umask, so the chmod sets 0755 explicitly.
  std::filesystem::create_directory(dir);
  ::chmod(dir.c_str(), 0755);
  auto claim = claim_instance(dir, "com.velmar.test", [] {}, 1s);
  ASSERT_FALSE(claim.has_value());
  EXPECT_EQ(claim.error().message, "the runtime folder " + dir.string() + " is not private to this user");
}

}  // namespace
}  // namespace velmar::app
