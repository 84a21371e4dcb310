#include "support/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmar::support {
namespace {

// One run_in_parallel call: its calls are taken one index at a time by whoever works on it.
class Job {
 public:
  Job(std::size_t count, const std::function<void(std::size_t)>& task) : count_(count), task_(task) {}

  void work() {
    for (std::size_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
      try {
        task_(i);
      } catch (...) {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
    }
  }
  void helpers_joined(std::size_t n) {
    const std::lock_guard lock(mutex_);
    helpers_ += n;
  }
  void helper_left(std::size_t n = 1) {
    const std::lock_guard lock(mutex_);
    helpers_ -= n;
    if (helpers_ == 0) left_.notify_all();
  }
  // Waits for the helpers still working, then rethrows the first failure.
  void finish() {
    std::unique_lock lock(mutex_);
    left_.wait(lock, [&] { return helpers_ == 0; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  const std::size_t count_;
  const std::function<void(std::size_t)>& task_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable left_;
  std::size_t helpers_ = 0;
  std::exception_ptr failure_;
};

// Worker threads kept for the life of the process, started as calls first ask for them; each
// waits for a place offered in a job. A job's places that no worker took by the time its caller
// ran out of calls are withdrawn, so a caller never waits for a worker busy elsewhere.
class Workers {
 public:
  static Workers& shared() {
    static Workers& workers = *new Workers;  // never destroyed: its threads outlive static destruction
    return workers;
  }

  void offer(Job& job, std::size_t places) {
    const std::lock_guard lock(mutex_);
    job.helpers_joined(places);
    for (std::size_t i = 0; i < places; ++i) offers_.push_back(&job);
    try {
      while (idle_ < offers_.size() && started_ < kMaxWorkers) {
        std::thread([this] { serve(); }).detach();
        ++started_;
        ++idle_;
      }
    } catch (const std::system_error&) {
      // No more threads to be had: those running and the callers share the calls.
    }
    ready_.notify_all();
  }

  void withdraw(Job& job) {
    std::size_t withdrawn = 0;
    {
      const std::lock_guard lock(mutex_);
      withdrawn = static_cast<std::size_t>(std::count(offers_.begin(), offers_.end(), &job));
      std::erase(offers_, &job);
    }
    if (withdrawn != 0) job.helper_left(withdrawn);
  }

 private:
  static constexpr std::size_t kMaxWorkers = 64;

  void serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      ready_.wait(lock, [&] { return !offers_.empty(); });
      Job* job = offers_.front();
      offers_.pop_front();
      --idle_;
      lock.unlock();
      job->work();
      job->helper_left();
      lock.lock();
      ++idle_;
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job*> offers_;
  std::size_t started_ = 0;
  std::size_t idle_ = 0;
};

}  // namespace

void run_in_parallel(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task) {
  Job job(count, task);
  const std::size_t places = std::min(threads, count) > 1 ? std::min(threads, count) - 1 : 0;
  if (places != 0) Workers::shared().offer(job, places);
  job.work();
  if (places != 0) Workers::shared().withdraw(job);
  job.finish();
}

}  // namespace velmar::support
