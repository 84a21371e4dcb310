#include "app/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace velmar::app {
namespace {

TEST(RuntimeWake, OneWakeUntilTheNextPollBegins) {
  Runtime runtime(2);
  std::atomic<int> wakes = 0;
  runtime.set_wake([&] { ++wakes; });
  EXPECT_EQ(wakes, 1);  // whatever was queued before the hook runs too
  runtime.poll_main();

  std::atomic<int> ran = 0;
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([&] {
      for (int i = 0; i < 50; ++i) runtime.post_main([&] { ++ran; });
    });
  for (auto& p : posters) p.join();
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(runtime.poll_main(), 200u);
  EXPECT_EQ(ran, 200);

  // A job posted by a job, and one posted after the poll, each wake the loop again.
  runtime.post_main([&] { runtime.post_main([&] { ++ran; }); });
  EXPECT_EQ(wakes, 3);
  runtime.poll_main();
  EXPECT_EQ(wakes, 4);
  runtime.poll_main();
  EXPECT_EQ(ran, 201);

  runtime.set_wake({});
  runtime.post_main([&] { ++ran; });
  EXPECT_EQ(wakes, 4);
  runtime.poll_main();
  EXPECT_EQ(ran, 202);
}

}  // namespace
}  // namespace velmar::app
