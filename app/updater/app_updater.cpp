/*
 * Turns the generated context and the application handle into an updater and stores it in the
 * application's UpdaterState. The handle's test service decides two settings together, the address
 * asked and whether the agent accepts plain http, so they must change together.
 */
#include "app/updater/app_updater.hpp"

#include <cstdlib>
#include <filesystem>

#include "app/states/updater_state.hpp"
#include "build_info.hpp"
#include "http/curl_agent.hpp"

namespace velmar::app {

support::Result<std::shared_ptr<const updater::Updater>> make_app_updater(const AppHandle& handle,
                                                                          const UpdaterSettings& context) {
  const std::string& test_service = handle.services.updates;
  // With no endpoint and no test service the address stays empty, and Updater::create gets to
  // refuse it.
  const std::string configured = context.endpoints.empty() ? std::string() : context.endpoints.front();
  // This overload does not throw; on failure the path is empty.
  std::error_code ignored;
  updater::UpdaterSettings settings{
      .endpoint = test_service.empty() ? configured : test_service + "/latest.json",
      .public_key = context.public_key,
      .current_version = std::string(build_info::version),
      .installer_root = std::filesystem::temp_directory_path(ignored),
  };
  auto agent = std::make_shared<http::CurlAgent>(
      http::AgentSettings{.user_agent = std::string(build_info::user_agent), .plain_http = !test_service.empty()});
  // std::_Exit skips destructors, atexit handlers and stream flushing, so nothing may rely on
  // them.
  return updater::Updater::create(std::move(settings), {std::move(agent), std::make_shared<updater::SpawnLauncher>(),
                                                        [](int code) { std::_Exit(code); }});
}

void configure_updater(Application& app, const UpdaterSettings& context) {
  auto* state = app.states().find<UpdaterState>();
  if (state == nullptr) return;
  if (auto made = make_app_updater(app.call_env().app, context)) state->configure(std::move(*made));
}

}  // namespace velmar::app
