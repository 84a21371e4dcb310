/*
 * Checks from inside the job that it runs on a separate, named thread with the stack asked for,
 * and from outside that exceptions and creation failures reach the caller.
 */
#include "app/stack_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>

namespace velmar::app {
namespace {

std::size_t own_stack_size() {
  pthread_attr_t attr;
  std::size_t size = 0;
  // Asks for the attributes of the running thread, so the size is the one in effect, not the one
  // requested.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

TEST(RunWithStack, RunsTheJobOnAThreadOfItsOwnWithTheStackAsked) {
  constexpr std::size_t stack = 64 * 1024 * 1024;
  std::size_t seen = 0;
  std::thread::id ran_on;
  // Linux thread names take at most 15 bytes plus the terminating null.
  std::array<char, 16> name{};
  ASSERT_TRUE(run_with_stack(stack, "velmar-test", [&] {
    seen = own_stack_size();
    ran_on = std::this_thread::get_id();
    pthread_getname_np(pthread_self(), name.data(), name.size());
  }));
  // At least, not equal: the system may give more than was asked.
  EXPECT_GE(seen, stack);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_EQ(std::string(name.data()), "velmar-test");
}

TEST(RunWithStack, ThrowsAgainWhatTheJobThrew) {
  EXPECT_THROW((void)run_with_stack(1024 * 1024, "velmar-test", [] { throw std::runtime_error("job failed"); }),
               std::runtime_error);
}

TEST(RunWithStack, FailsWithTheSystemsTextWhenNoThreadCanBeMade) {
  // A stack smaller than the system's minimum is refused before any thread starts.
  bool ran = false;
  const auto done = run_with_stack(1, "velmar-test", [&] { ran = true; });
  ASSERT_FALSE(done);
  EXPECT_FALSE(done.error().message.empty());
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace velmar::app
