#pragma once
// The asynchronous runtime: a task pool, an elastic blocking pool and the main-thread queue.
// The main-thread queue is the one ordered road to the page: replies, events and channel
// messages are all posted to it and delivered in the order posted.
//   Runtime rt;
//   rt.spawn_task([&] { rt.spawn_blocking([&] { auto r = work(); rt.post_main([=] { send(r); }); }); });
//   rt.run_main();  // on the main thread, until stop_main()
#include <asio.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>

#include "app/blocking_pool.hpp"

namespace velmar::app {

class Runtime {
 public:
  explicit Runtime(std::size_t task_threads = default_task_threads());
  ~Runtime() { shutdown(); }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Each job must not throw.
  void spawn_task(std::function<void()> job);
  void spawn_blocking(std::function<void()> job);
  void post_main(std::function<void()> job);

  // Runs the main-thread queue on the calling thread until stop_main(); marks it the main thread.
  void run_main();
  // Runs the main-thread jobs that are ready, without waiting: how a host with its own event
  // loop (GTK) pumps the queue, from the callback its wake hook schedules.
  std::size_t poll_main();
  void stop_main();

  // The hook a host with its own event loop sets to learn that main-thread work is queued. It is
  // called from the posting thread, once until the next poll_main() begins, so the host schedules
  // one callback that polls; it is called once at once when set. An empty hook removes it.
  void set_wake(std::function<void()> wake);

  // Joins the task workers, then waits for the blocking pool; the main queue stops.
  void shutdown();

  [[nodiscard]] static std::size_t default_task_threads();

 private:
  void wake();

  asio::io_context main_;
  asio::executor_work_guard<asio::io_context::executor_type> main_guard_;
  BlockingPool blocking_;
  asio::thread_pool tasks_;
  std::mutex wake_mutex_;
  std::function<void()> wake_;
  // Set by the first post after a poll began; the hook is not called again until it is cleared.
  std::atomic<bool> wake_pending_ = false;
};

}  // namespace velmar::app
