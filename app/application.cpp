#include "app/application.hpp"

#include "app/file_manager.hpp"
#include "app/report_files.hpp"
#include "app/states/ai_cutoff_state.hpp"
#include "app/states/datasets_state.hpp"
#include "app/states/explorer_state.hpp"
#include "app/states/mcp_state.hpp"
#include "app/states/public_data_client.hpp"
#include "app/states/updater_state.hpp"

namespace velmar::app {

Application::Application(AppHandle handle, std::size_t task_threads)
    : handle_(std::move(handle)),
      runtime_(task_threads),
      outbox_(runtime_),
      dispatcher_(runtime_, call_env()),
      calls_(dispatcher_, outbox_) {
  states_.put(std::make_unique<UpdaterState>());
  states_.put(std::make_unique<FileManager>(std::make_shared<SpawnProgramLauncher>()));
}

Application::~Application() { runtime_.shutdown(); }

void Application::setup() {
  // Every type is registered once, so registration cannot be refused.
  states_.put(ExplorerState::create(handle_));
  states_.put(DatasetsState::create(
      handle_, [this](std::function<void()> job) { runtime_.spawn_blocking(std::move(job)); }));
  states_.put(McpState::create(handle_, outbox_));
  states_.put(AiCutoffState::create(handle_));
  states_.put(PublicDataClient::create(handle_));
  // Temporaries of exports that a crash interrupted would otherwise stay in the user's folder.
  if (const auto reports = reports_folder(handle_.paths)) remove_export_leftovers(*reports);
}

void Application::on_second_instance(Host& host) {
  if (!host.has_window(main_window_label)) return;
  // Each request is made whatever became of the one before.
  host.restore(main_window_label);
  host.show(main_window_label);
  host.focus(main_window_label);
}

void Application::on_exit() {
  if (auto* mcp = states_.find<McpState>()) mcp->turn_off();
}

}  // namespace velmar::app
