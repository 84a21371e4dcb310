/*
 * Runs the job on a POSIX thread, whose attributes can set the stack size where std::thread
 * cannot, and joins it before returning, so the thread can use the caller's `job` by pointer.
 */
#include "app/context_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace velmar::app {
namespace {

void* context_thread_main(void* arg) {
  pthread_setname_np(pthread_self(), "velmar-context");
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

support::Result<void> run_on_context_thread(std::function<void()> job) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, context_thread_stack);
  pthread_t thread{};
  // rc keeps the first failure, so no thread is started with another stack size.
  if (rc == 0) rc = pthread_create(&thread, &attr, context_thread_main, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return support::fail("context_thread", std::strerror(rc));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace velmar::app
