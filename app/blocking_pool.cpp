/*
 * Runs jobs from one locked queue on detached threads, which take job after job and end when they
 * stay idle too long or the pool stops.
 */
#include "app/blocking_pool.hpp"

#include "app/thread_kind.hpp"

namespace velmar::app {

BlockingPool::BlockingPool(std::chrono::milliseconds idle_timeout) : idle_timeout_(idle_timeout) {}

void BlockingPool::stop() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  // Detached threads cannot be joined, so the count of live ones is awaited instead.
  all_done_.wait(lock, [&] { return live_ == 0; });
}

void BlockingPool::submit(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  // A woken thread counts as idle until it runs again. With one idle thread, a second quick job
  // makes the queue longer than the idle count and starts a new thread.
  if (idle_ >= jobs_.size()) {
    wake_.notify_one();
    return;
  }
  ++live_;
  std::thread([this] { worker(); }).detach();
}

void BlockingPool::worker() {
  set_thread_kind(ThreadKind::pool);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (jobs_.empty()) {
      ++idle_;
      bool woken = wake_.wait_for(lock, idle_timeout_, [&] { return !jobs_.empty() || stopping_; });
      --idle_;
      if (!woken || jobs_.empty()) break;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
  if (--live_ == 0) all_done_.notify_all();
}

}  // namespace velmar::app
