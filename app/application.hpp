#pragma once
// The core of the window process, shared by every host: the runtime, the page outbox, the
// managed states, the dispatcher and the page's calls, with the start-up and exit hooks.
//   Application app(handle);
//   app.setup();                 // the five states, in order
//   host.run(); app.on_exit();   // AI control off
#include "app/app_handle.hpp"
#include "app/dispatch/dispatcher.hpp"
#include "app/host/host.hpp"
#include "app/page_calls.hpp"
#include "app/page_outbox.hpp"
#include "app/runtime.hpp"
#include "app/states/state_registry.hpp"

namespace velmar::app {

class Application {
 public:
  // Registers the empty UpdaterState and the FileManager; nothing else runs yet.
  explicit Application(AppHandle handle, std::size_t task_threads = Runtime::default_task_threads());
  ~Application();  // ends every task and blocking job before the dispatcher goes
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  [[nodiscard]] Runtime& runtime() { return runtime_; }
  [[nodiscard]] PageOutbox& outbox() { return outbox_; }
  [[nodiscard]] PageCalls& calls() { return calls_; }
  [[nodiscard]] const StateRegistry& states() const { return states_; }
  [[nodiscard]] CallEnv call_env() { return CallEnv{states_, handle_, outbox_}; }

  // Main thread, once, when the event loop is ready and before the page's first call: creates
  // ExplorerState, DatasetsState, McpState, AiCutoffState and PublicDataClient, in that order.
  void setup();
  // Main thread, for a second launch that handed over: restores, shows and focuses "main".
  static void on_second_instance(Host& host);
  // Main thread, once the event loop has ended: turns AI control off.
  void on_exit();

 private:
  AppHandle handle_;
  Runtime runtime_;
  PageOutbox outbox_;
  StateRegistry states_;
  Dispatcher dispatcher_;
  PageCalls calls_;
};

}  // namespace velmar::app
