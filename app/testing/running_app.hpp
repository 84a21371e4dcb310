#pragma once
// Test helper: an Application on temporary folders whose main-thread queue runs on a thread of
// the test, and calls made from that main thread with their settlement awaited.
//   RunningApp app;
//   Settlement s = app.call_page("world_data", "{}");
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <ostream>
#include <thread>

#include "app/application.hpp"

namespace velmar::app {
inline void PrintTo(const Settlement& s, std::ostream* os) { *os << (s.ok ? "ok " : "rejected ") << s.json; }
}  // namespace velmar::app

namespace velmar::app::testing {

class RunningApp {
 public:
  explicit RunningApp(std::size_t task_threads = 4)
      : dir_(std::filesystem::temp_directory_path() / ("velmar-app-test-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(counter()++))),
        app_(AppHandle{AppPaths{dir_ / "data", dir_ / "downloads"}, {}}, task_threads) {
    app_.setup();
    main_ = std::thread([this] { app_.runtime().run_main(); });
  }
  ~RunningApp() {
    app_.runtime().stop_main();
    main_.join();
    std::filesystem::remove_all(dir_);
  }

  Application& app() { return app_; }

  // Runs `job` on the main thread and waits for it.
  template <class F>
  auto on_main(F job) -> decltype(job()) {
    std::packaged_task<decltype(job())()> task(std::move(job));
    auto done = task.get_future();
    app_.runtime().post_main([&task] { task(); });
    return done.get();
  }

  // A page call of our own origin, awaited.
  Settlement call_page(std::string_view name, std::string args, Origin origin = Origin::local) {
    std::promise<Settlement> settled;
    auto answer = settled.get_future();
    on_main([&] { app_.calls().call(name, std::move(args), origin, [&](Settlement s) { settled.set_value(std::move(s)); }); });
    return await(answer);
  }

  // A call through `dispatcher` made on the main thread; nullopt when it was not a command.
  std::optional<Settlement> dispatch(Dispatcher& dispatcher, std::string_view name, std::string args) {
    auto settled = std::make_shared<std::promise<Settlement>>();
    auto answer = settled->get_future();
    bool handled = on_main([&] {
      return dispatcher.dispatch(name, std::move(args), [settled](Settlement s) { settled->set_value(std::move(s)); });
    });
    if (!handled) return std::nullopt;
    return await(answer);
  }

  static Settlement await(std::future<Settlement>& answer) {
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "no answer within 10 s";
      return {};
    }
    return answer.get();
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }

  std::filesystem::path dir_;
  Application app_;
  std::thread main_;
};

inline Settlement rejected(std::string_view text) { return Settlement{false, nlohmann::json(text).dump()}; }
inline Settlement answered(std::string json) { return Settlement{true, std::move(json)}; }

}  // namespace velmar::app::testing
