#pragma once
// An elastic pool for blocking work: a job starts at once on an idle thread or on a new one;
// threads idle for a while end. Jobs are never queued behind each other.
//   BlockingPool pool;
//   pool.submit([] { read_big_file(); });
#include <condition_variable>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmar::app {

class BlockingPool {
 public:
  explicit BlockingPool(std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
  ~BlockingPool() { stop(); }
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // The job must not throw.
  void submit(std::function<void()> job);

  // Waits for every job that has started or is queued; idle threads end at once.
  void stop();

 private:
  void worker();

  const std::chrono::milliseconds idle_timeout_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable all_done_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  std::size_t live_ = 0;
  bool stopping_ = false;
};

}  // namespace velmar::app
