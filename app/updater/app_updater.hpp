#pragma once
// The window process's updater: the endpoint and public key of the generated context over
// https, or, when the application handle names a test service, that base URL over plain http;
// installers start through posix_spawn and the process then ends at once with 0.
//   configure_updater(app, {.endpoint = context.updater_endpoint, .public_key = context.updater_public_key});
//   VELMAR_CHECK(start_updater_thread(app));
#include <memory>
#include <string_view>

#include "app/app_handle.hpp"
#include "app/application.hpp"
#include "app/updater/updater.hpp"

namespace velmar::app {

struct UpdaterBuildSettings {
  std::string_view endpoint;    // https://…/latest.json
  std::string_view public_key;  // base64 of the minisign public-key file
};

[[nodiscard]] support::Result<std::shared_ptr<const updater::Updater>> make_app_updater(const AppHandle& handle,
                                                                                        const UpdaterBuildSettings& build);

// Gives UpdaterState its updater; when the updater cannot be built, checks keep finding nothing.
void configure_updater(Application& app, const UpdaterBuildSettings& build);

}  // namespace velmar::app
