/*
 * Runs the whole window role in-process with a host that needs no display. A first launch runs on
 * another thread while the test thread plays the second launch, and both meet through a temporary
 * runtime directory. The fake host records what the main queue asks of it, and the test reads that
 * record.
 */
#include "app/window_role.hpp"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace velmar::app {
namespace {

using namespace std::chrono_literals;

// A window host without a window system: records the window requests and pumps the main queue.
class FakeWindowHost final : public Host {
 public:
  // Keeps only a reference, so the runtime of the Application must outlive the host.
  explicit FakeWindowHost(Runtime& runtime) : runtime_(runtime) {}
  void deliver(const PageMessage&) override {}
  [[nodiscard]] bool has_window(std::string_view label) const override { return label == main_window_label; }
  bool restore(std::string_view label) override { return record("restore", label); }
  bool show(std::string_view label) override { return record("show", label); }
  bool focus(std::string_view label) override { return record("focus", label); }
  // Blocks until quit() stops the queue, which may be called from another thread.
  void run() override { runtime_.run_main(); }
  void quit() override { runtime_.stop_main(); }

  std::vector<std::string> requests() {
    // Returns a copy under the lock, because the test thread reads while the main queue's thread
    // may be adding.
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  bool record(std::string_view what, std::string_view label) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::string(what) + " " + std::string(label));
    return true;
  }
  Runtime& runtime_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

class WindowRoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart, and the removal below
    // clears what an earlier run with the same id left behind.
    dir = std::filesystem::temp_directory_path() / ("velmar-window-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directory(dir / "run", dir);
    // Gives the runtime directory access for its owner only, as XDG_RUNTIME_DIR demands.
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  Environment env() const {
    // Points the data and runtime directories below the test's own folder, so a claim here cannot
    // meet an instance running on the desktop. The transparent comparison lets find() take a
    // string_view.
    std::map<std::string, std::string, std::less<>> vars{{"XDG_DATA_HOME", (dir / "data").string()},
                                                        {"XDG_RUNTIME_DIR", (dir / "run").string()},
                                                        {"HOME", dir.string()}};
    // Captures the map by value, so the lookup still works after env() has returned. A name not in
    // the map gives nullopt and does not fall back to the real environment.
    return [vars](std::string_view name) -> std::optional<std::string> {
      auto it = vars.find(name);
      return it == vars.end() ? std::nullopt : std::optional(it->second);
    };
  }

  std::filesystem::path dir;
};

TEST_F(WindowRoleTest, SecondLaunchRestoresShowsAndFocusesTheRunningWindowAndEndsWithZero) {
  std::promise<FakeWindowHost*> ready;
  std::atomic<bool> second_made_a_host = false;
  auto running = std::async(std::launch::async, [&] {
    return run_window_role({.env = env(), .make_host = [&](Application& app, const GeneratedContext&) {
                              auto host = std::make_unique<FakeWindowHost>(app.runtime());
                              // The posted step runs only once the event loop does, which is after
                              // the claim and the setup. When ready is set, the first launch is
                              // therefore the running instance. The raw pointer stays valid until
                              // that launch returns.
                              app.runtime().post_main([&ready, raw = host.get()] { ready.set_value(raw); });
                              return std::expected<std::unique_ptr<Host>, std::string>(std::move(host));
                            }});
  });
  auto first_ready = ready.get_future();
  ASSERT_EQ(first_ready.wait_for(10s), std::future_status::ready);
  FakeWindowHost* host = first_ready.get();

  // This factory would fail with 101 if it were called, so the exit code and the flag both show
  // that the second launch handed over.
  int second = run_window_role({.env = env(), .make_host = [&](Application&, const GeneratedContext&) {
                                  second_made_a_host = true;
                                  return std::expected<std::unique_ptr<Host>, std::string>(std::unexpected("no"));
                                }});
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(second_made_a_host);
  // The second launch may return before the first has worked through its queue, so this polls for
  // up to 500 times 10 ms, about 5 seconds.
  for (int i = 0; i < 500 && host->requests().size() < 3; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(host->requests(), (std::vector<std::string>{"restore main", "show main", "focus main"}));

  // The last use of host: once the loop ends, run_window_role() returns and destroys it.
  host->quit();
  ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(running.get(), 0);
}

TEST_F(WindowRoleTest, AWindowThatCannotBeCreatedEndsStartUpWith101) {
  ::testing::internal::CaptureStderr();
  int code = run_window_role({.env = env(), .make_host = [](Application&, const GeneratedContext&) {
                                return std::expected<std::unique_ptr<Host>, std::string>(
                                    std::unexpected("no display"));
                              }});
  // Compares the whole of standard error, so an extra line of output would fail here as well as a
  // changed prefix.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to setup app: no display\n");
  EXPECT_EQ(code, 101);
}

}  // namespace
}  // namespace velmar::app
