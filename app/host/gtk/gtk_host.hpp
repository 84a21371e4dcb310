#pragma once
// The window host on Linux: GTK 3 with WebKitGTK 4.1. Window "main" shows the embedded page under
// the custom scheme customprotocol://localhost/ (registered secure and CORS-enabled) with its
// content security policy. The page calls through the script message handler "velmar" with reply:
//   page -> host: '{"command": name, "args": {...}}'
//   reply:        '{"ok":true,"value":…}' or '{"ok":false,"error":"text"}'
// and receives events and channel messages, in order, as window.__velmarHost(message). Browser
// storage lives under the app-data folder; other origins and new windows are refused.
//   return run_window_role({.env = process_environment(), .make_host = make_gtk_host, ...});
#include <expected>
#include <memory>
#include <string>

#include "app/application.hpp"
#include "app/generated_context.hpp"
#include "app/host/host.hpp"

namespace velmar::app {

// Opens the display and creates window "main"; the error text says what failed.
[[nodiscard]] std::expected<std::unique_ptr<Host>, std::string> make_gtk_host(Application& app,
                                                                             const GeneratedContext& context);

}  // namespace velmar::app
