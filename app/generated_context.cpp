#include "app/generated_context.hpp"

#include "app/app_paths.hpp"
#include "app/host/host.hpp"
#include "build_info.hpp"

namespace velmar::app {

support::Result<GeneratedContext> generate_context() {
  return GeneratedContext{"VELMAR", build_info::version, app_identifier, main_window_label};
}

}  // namespace velmar::app
