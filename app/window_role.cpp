/*
 * Runs the start-up steps in a fixed order, then the event loop, then the shutdown. A step that
 * fails prints one line and returns the failure code, so later steps can rely on the earlier ones.
 */
#include "app/window_role.hpp"

#include <cstddef>
#include <cstdio>
#include <optional>

#include "app/generated_context.hpp"
#include "app/single_instance.hpp"
#include "app/stack_thread.hpp"
#include "app/updater/app_updater.hpp"
#include "app/updater/update_check.hpp"

namespace velmar::app {
namespace {

// The generated context is built on a thread of its own with an 8 MiB stack.
constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

// The start-up failures, each one line on standard error before exit code 101.
constexpr std::string_view context_thread_failed = "unable to create thread with 8MiB stack: ";
constexpr std::string_view context_failed = "the generated context failed during its creation: ";
constexpr std::string_view build_failed = "VELMAR could not start: ";
constexpr std::string_view setup_failed = "Failed to setup app: ";

int startup_failure(std::string_view text, std::string_view error) {
  // A string_view need not end in a null byte, so both lengths are passed along with the pointers.
  std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(text.size()), text.data(), static_cast<int>(error.size()),
               error.data());
  return startup_failure_exit_code;
}

}  // namespace

int run_window_role(const WindowRoleOptions& options) {
  Application app(AppHandle{resolve_app_paths(options.env), {}});

  std::optional<support::Result<GeneratedContext>> context;
  auto build_context = [&] { context = generate_context(options.assets); };
  // The thread fills context by reference. It is read right after this call, and only when the
  // thread was started, since it is still empty otherwise.
  if (auto started = run_with_stack(context_thread_stack, "velmar-context", build_context); !started)
    return startup_failure(context_thread_failed, started.error().message);
  if (!*context) return startup_failure(context_failed, context->error().display());

  auto runtime_dir = resolve_runtime_dir(options.env);
  if (!runtime_dir) return startup_failure(build_failed, runtime_dir.error());
  // Stays null until the factory has succeeded. A second launch can be reported before that, so
  // the callback only posts to the main queue, and the posted step tests the pointer when it runs.
  Host* host = nullptr;
  auto on_second = [&app, &host] {
    app.runtime().post_main([&host] {
      if (host != nullptr) Application::on_second_instance(*host);
    });
  };
  // Claimed before the host is made, so a launch that hands over opens no window.
  auto claim = claim_instance(*runtime_dir, (*context)->identifier, on_second, options.handover_wait, options.args);
  if (!claim) return startup_failure(build_failed, claim.error().message);
  if (!claim->primary) return 0;

  auto made = options.make_host(app, **context);
  if (!made) return startup_failure(setup_failed, made.error());
  host = made->get();
  // Attached before setup and the updater thread, so that events they send find a host.
  app.outbox().attach(host);
  app.setup();
  // Must come before the thread starts: an update check on a state without its updater finds
  // nothing.
  configure_updater(app, (*context)->updater);
  if (auto started = start_updater_thread(app); !started) return startup_failure(setup_failed, started.error().message);
  host->run();
  app.on_exit();
  app.outbox().attach(nullptr);
  return 0;
}

}  // namespace velmar::app
