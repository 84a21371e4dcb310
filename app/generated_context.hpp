#pragma once
// The application context that is fixed when the program is built: its identity and its window.
// Built once, on the context thread, before the application is built.
#include <string_view>

#include "support/coded_error.hpp"

namespace velmar::app {

struct GeneratedContext {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view window_label;
};

[[nodiscard]] support::Result<GeneratedContext> generate_context();

}  // namespace velmar::app
