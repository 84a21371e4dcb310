#pragma once
// The window process's updater: the endpoint and public key of the generated context over
// https, or, when the application handle names a test service, that base URL over plain http;
// installers start through posix_spawn and the process then ends at once with 0.
//   configure_updater(app, context->updater);
//   VELMAR_CHECK(start_updater_thread(app));
#include <memory>

#include "app/app_handle.hpp"
#include "app/application.hpp"
#include "app/generated_context.hpp"
#include "app/updater/updater.hpp"

namespace velmar::app {

// The first configured endpoint is asked.
[[nodiscard]] support::Result<std::shared_ptr<const updater::Updater>> make_app_updater(const AppHandle& handle,
                                                                                        const UpdaterSettings& context);

// Gives UpdaterState its updater; when the updater cannot be built, checks keep finding nothing.
void configure_updater(Application& app, const UpdaterSettings& context);

}  // namespace velmar::app
