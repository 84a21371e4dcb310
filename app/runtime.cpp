/*
 * Runs jobs on two pools and on a main-thread queue, which run_main() drives or poll_main() pumps.
 * A post queues its job first and then calls wake(), so a woken host finds the job there.
 */
#include "app/runtime.hpp"

#include <algorithm>
#include <thread>

#include "app/thread_kind.hpp"

namespace velmar::app {

Runtime::Runtime(std::size_t task_threads)
    : main_guard_(asio::make_work_guard(main_)), tasks_(task_threads) {}

void Runtime::shutdown() {
  tasks_.join();
  blocking_.stop();
  stop_main();
}

std::size_t Runtime::default_task_threads() { return std::max(2u, std::thread::hardware_concurrency()); }

void Runtime::spawn_task(std::function<void()> job) {
  asio::post(tasks_, [job = std::move(job)] {
    set_thread_kind(ThreadKind::task);
    job();
  });
}

void Runtime::spawn_blocking(std::function<void()> job) { blocking_.submit(std::move(job)); }

void Runtime::post_main(std::function<void()> job) {
  asio::post(main_, std::move(job));
  wake();
}

void Runtime::wake() {
  // Only the post that turns the flag from false to true calls the hook: 200 posts between two
  // polls give one call.
  if (wake_pending_.exchange(true)) return;
  std::lock_guard lock(wake_mutex_);
  if (wake_) wake_();
}

void Runtime::set_wake(std::function<void()> wake) {
  {
    std::lock_guard lock(wake_mutex_);
    wake_ = std::move(wake);
  }
  // Posts made before there was a hook may have left the flag set, which would swallow the call
  // below.
  wake_pending_ = false;
  this->wake();
}

void Runtime::run_main() {
  set_thread_kind(ThreadKind::main);
  main_.run();
}

std::size_t Runtime::poll_main() {
  set_thread_kind(ThreadKind::main);
  wake_pending_ = false;  // before the jobs run: whatever is posted from now on wakes again
  return main_.poll();
}

void Runtime::stop_main() { main_.stop(); }

}  // namespace velmar::app
