#pragma once
// The asynchronous runtime: a task pool, an elastic blocking pool and the main-thread queue.
// The main-thread queue is the one ordered road to the page: replies, events and channel
// messages are all posted to it and delivered in the order posted.
//   Runtime rt;
//   rt.spawn_task([&] { rt.spawn_blocking([&] { auto r = work(); rt.post_main([=] { send(r); }); }); });
//   rt.run_main();  // on the main thread, until stop_main()
#include <asio.hpp>

#include <cstddef>
#include <functional>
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
  // loop (GTK) pumps the queue, e.g. from an idle source.
  std::size_t poll_main();
  void stop_main();

  // Joins the task workers, then waits for the blocking pool; the main queue stops.
  void shutdown();

  [[nodiscard]] static std::size_t default_task_threads();

 private:
  asio::io_context main_;
  asio::executor_work_guard<asio::io_context::executor_type> main_guard_;
  BlockingPool blocking_;
  asio::thread_pool tasks_;
};

}  // namespace velmar::app
