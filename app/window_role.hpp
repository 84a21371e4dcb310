#pragma once
// The window role: describe, build the generated context on its thread, claim the single
// instance (a second launch hands over and ends with 0), create the window host, set up the
// states, run the event loop, turn AI control off at exit.
//   return run_window_role({.env = process_environment(), .make_host = make_gtk_host,
//                           .assets = embedded_asset_table()});
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_paths.hpp"
#include "app/application.hpp"
#include "app/assets/asset_table.hpp"
#include "app/generated_context.hpp"
#include "app/host/host.hpp"

namespace velmar::app {

// Creates the host with window "main" from the context once the event loop is ready; an error
// text stops start-up.
using HostFactory =
    std::function<std::expected<std::unique_ptr<Host>, std::string>(Application&, const GeneratedContext&)>;

struct WindowRoleOptions {
  Environment env;
  HostFactory make_host;
  AssetTable assets = {};  // the page's stored files; none in tests
  std::chrono::milliseconds handover_wait = std::chrono::seconds(10);
  std::vector<std::string> args = {};  // handed to a running instance, which does not read them
};

inline constexpr int startup_failure_exit_code = 101;

// 0 after the event loop ended or a hand-over; 101 after a start-up failure, whose text is on
// standard error.
[[nodiscard]] int run_window_role(const WindowRoleOptions& options);

}  // namespace velmar::app
