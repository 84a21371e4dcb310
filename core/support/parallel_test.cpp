/*
 * Checks that run_in_parallel calls each index exactly once for different thread counts, with
 * concurrent and nested callers, and when one call throws.
 */
#include "support/parallel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmar::support {
namespace {

TEST(RunInParallel, CallsEveryIndexOnceOnSeveralThreads) {
  // With 0 or 1 no worker is asked for and the caller makes all the calls itself.
  for (const std::size_t threads : {0, 1, 3, 8, 64}) {
    std::vector<std::atomic<int>> calls(100);
    std::mutex lock;
    std::set<std::thread::id> ids;
    run_in_parallel(calls.size(), threads, [&](std::size_t i) {
      calls[i].fetch_add(1);
      // The set is not thread-safe, unlike the atomic counters, so inserts need the lock.
      const std::lock_guard guard(lock);
      ids.insert(std::this_thread::get_id());
    });
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].load(), 1) << threads << " threads, index " << i;
    // Only an upper bound holds, since the caller may take every index before a worker wakes.
    EXPECT_LE(ids.size(), std::max<std::size_t>(threads, 1));
  }
  run_in_parallel(0, 8, [](std::size_t) { FAIL() << "no index to call"; });
}

TEST(RunInParallel, CallersAtTheSameTimeShareTheWorkers) {
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int c = 0; c < 6; ++c) {
    callers.emplace_back([&] {
      for (int round = 0; round < 40; ++round) {
        std::vector<std::atomic<int>> calls(17);
        run_in_parallel(calls.size(), 8, [&](std::size_t i) {
          // A call that itself runs in parallel works too: its caller does what no worker takes.
          if (i == 3) run_in_parallel(4, 4, [](std::size_t) {});
          calls[i].fetch_add(1);
        });
        // Reading the counters here relies on every call having ended before the return.
        for (const auto& n : calls) wrong += n.load() != 1;
      }
    });
  }
  for (auto& c : callers) c.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(RunInParallel, RethrowsAfterEveryOtherCallEnded) {
  std::atomic<int> done{0};
  EXPECT_THROW(run_in_parallel(50, 4,
                               [&](std::size_t i) {
                                 if (i == 7) throw std::runtime_error("seventh");
                                 done.fetch_add(1);
                               }),
               std::runtime_error);
  // Index 7 throws before its increment; the other 49 calls still run because the failure is kept
  // until the end.
  EXPECT_EQ(done.load(), 49);
}

}  // namespace
}  // namespace velmar::support
