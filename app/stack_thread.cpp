/*
 * Starts one thread with the requested stack size and blocks until its job ends. A ThreadJob on
 * the caller's stack carries the job in and any exception out.
 */
#include "app/stack_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>

namespace velmar::app {
namespace {

struct ThreadJob {
  const char* name;
  const std::function<void()>& job;
  std::exception_ptr thrown;
};

void* thread_main(void* arg) {
  auto* run = static_cast<ThreadJob*>(arg);
  pthread_setname_np(pthread_self(), run->name);
  try {
    run->job();
  } catch (...) {
    // An exception that left the thread's start function would terminate the process.
    run->thrown = std::current_exception();
  }
  return nullptr;
}

}  // namespace

support::Result<void> run_with_stack(std::size_t stack_bytes, const char* name, const std::function<void()>& job) {
  ThreadJob run{name, job, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, &run);
  pthread_attr_destroy(&attr);
  if (rc != 0) return support::fail("stack_thread", std::strerror(rc));
  // The thread uses run, which lives in this frame, so the join must precede every return after a
  // successful create.
  pthread_join(thread, nullptr);
  if (run.thrown) std::rethrow_exception(run.thrown);
  return {};
}

}  // namespace velmar::app
