/*
 * Checks the frame order while another thread publishes, then the capacity limit and what closing
 * does to readers and later subscriptions.
 */
#include "app/host/loopback/event_stream.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velmar::app {
namespace {

using namespace std::chrono_literals;

TEST(EventStream, ASubscriberReadsItsFirstFrameBeforeAnythingPublishedMeanwhile) {
  EventStream events(4);
  std::atomic<bool> done = false;
  std::thread publisher([&] {
    while (!done) events.publish("data: 1\n\n");
  });
  // The publisher never pauses, so 200 rounds give a published frame many chances to land ahead of
  // the first one.
  for (int i = 0; i < 200; ++i) {
    auto subscriber = events.subscribe(": connected\n\n");
    ASSERT_TRUE(subscriber);
    EXPECT_EQ(events.next(*subscriber, 1s), ": connected\n\n");
    // Frees the place again: with a capacity of 4, the fifth round would otherwise get null.
    events.unsubscribe(subscriber);
  }
  done = true;
  publisher.join();
}

TEST(EventStream, HoldsAtMostItsCapacityAndEndsEveryReaderWhenClosed) {
  EventStream events(2);
  auto first = events.subscribe("a");
  auto second = events.subscribe("b");
  EXPECT_TRUE(first && second);
  EXPECT_FALSE(events.subscribe("c"));
  events.unsubscribe(first);
  auto third = events.subscribe("c");
  ASSERT_TRUE(third);
  EXPECT_EQ(events.subscriber_count(), 2u);

  EXPECT_EQ(events.next(*third, 0ms), "c");
  EXPECT_EQ(events.next(*third, 10ms), "");  // nothing within the wait
  events.close();
  // Returns without waiting out the second, because the closed flag already satisfies the wait.
  EXPECT_EQ(events.next(*third, 1s), std::nullopt);
  EXPECT_FALSE(events.subscribe("d"));
}

}  // namespace
}  // namespace velmar::app
